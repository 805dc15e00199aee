#pragma once
// The wizard's side of the run's front-end interface. The run calls it from
// its worker thread: screen texts and bars are handed to the window by queued
// calls (a burst of changes is applied once), questions and dialogs by
// blocking queued calls, which block the worker and never the window.
#include <QString>
#include <mutex>
#include <optional>
#include <string>

#include "run/tela.h"

namespace zyl::app {

class TfrmMain;

class TelaJanela : public run::Tela {
 public:
  explicit TelaJanela(TfrmMain& janela) : j_(janela) {}

  void cabecalho(const std::string& texto) override;
  void status(const std::string& texto) override;
  void erros(const std::string& texto) override;
  void barraPassos(const run::Barra& b) override;
  void barraItens(const run::Barra& b) override;
  void processaMensagens() override;
  bool pergunta(const std::string& mensagem, char padrao, const std::string& tipo) override;
  void informa(const std::string& mensagem) override;
  std::optional<std::string> abreArquivo(const std::string& titulo, const std::string& diretorioInicial,
                                         const std::string& arquivoInicial, const std::string& filtro) override;
  bool usuariosConectados(const std::string& rotulo,
                          const std::vector<std::pair<std::string, std::string>>& logins) override;
  std::optional<std::string> versaoBase(const std::string& atual) override;
  void mostraFinal() override;
  void aguardando(const std::string& texto) override;

  // Puts the pending texts and bars on the window (window thread).
  void Aplica();

 private:
  template <class F>
  auto NaJanela(F f) -> decltype(f());
  void Agenda();

  TfrmMain& j_;
  std::mutex m_;
  struct Pendente {
    std::optional<std::string> cabecalho, status, erros, aguardando;
    std::optional<run::Barra> passos, itens;
  } p_;
  bool agendado_ = false;
};

// The filter of a file dialog in the "Descrição|*.A;*.B|..." form, as Qt
// writes it ("Descrição (*.A *.B *.a *.b);;..."; "*.*" means every file).
QString FiltroQt(const std::string& filtro);

}  // namespace zyl::app
