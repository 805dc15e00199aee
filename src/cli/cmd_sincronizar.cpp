// The "sincronizar" command: runs the fifteen steps of the synchronisation
// pipeline with one database as the reference and another as the target,
// outside an update run, and writes the update log (and, when only the
// differences are wanted, the script of the statements instead of running
// them).
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/comandos.h"
#include "db/fb.h"
#include "run/servicos.h"
#include "run/tela.h"
#include "schema/estrutura.h"
#include "support/config.h"
#include "support/texto.h"
#include "support/utils.h"

namespace zyl::cli {
namespace {

// Progress on stderr. On a terminal one line is rewritten in place (step,
// item count, current object), at most ten times a second; otherwise only
// the step headers are printed, one per line.
class TelaTerminal : public run::Tela {
 public:
  TelaTerminal() : tty_(isatty(STDERR_FILENO) == 1) {}

  void cabecalho(const std::string& texto) override {
    cabecalho_ = support::ParaExibicao(texto);
    item_.clear();
    itens_ = run::Barra{0, 0, true};
    if (tty_)
      desenha(true);
    else
      std::fprintf(stderr, "%s\n", cabecalho_.c_str());
  }
  void status(const std::string& texto) override {
    if (!tty_) return;
    item_ = support::ParaExibicao(texto);
    desenha(false);
  }
  void barraItens(const run::Barra& b) override {
    if (!tty_) return;
    itens_ = b;
    desenha(false);
  }
  // Ends the progress line so that what follows starts on a line of its own.
  void termina() {
    if (linhaAberta_) std::fputs("\n", stderr);
    linhaAberta_ = false;
  }

 private:
  void desenha(bool sempre) {
    auto agora = std::chrono::steady_clock::now();
    if (!sempre && agora - ultimo_ < std::chrono::milliseconds(100)) return;
    ultimo_ = agora;
    std::string linha = cabecalho_;
    if (itens_.maximo > 0)
      linha += " [" + std::to_string(std::min(itens_.posicao, itens_.maximo)) + "/" +
               std::to_string(itens_.maximo) + "]";
    if (!item_.empty()) linha += "  " + item_;
    linha = Corta(linha, Largura());
    std::fprintf(stderr, "\r\033[K%s", linha.c_str());
    std::fflush(stderr);
    linhaAberta_ = true;
  }
  static size_t Largura() {
    winsize w{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 1) return w.ws_col - 1;
    return 79;
  }
  // At most `largura` characters of UTF-8 text.
  static std::string Corta(const std::string& s, size_t largura) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == largura) return s.substr(0, i);
    }
    return s;
  }

  bool tty_;
  bool linhaAberta_ = false;
  std::string cabecalho_, item_;
  run::Barra itens_{0, 0, true};
  std::chrono::steady_clock::time_point ultimo_{};
};

struct Opcoes {
  std::string origem, destino;
  bool apenasDiferenca = false;
  std::string script = "ZYL.DIF";
  std::string log = "Atualiza.txt";
};

std::string Ambiente(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? v : "";
}

int Sincroniza(const Opcoes& o) {
  // User and password: the standard Firebird variables, else the configured
  // defaults. The password is never taken from the command line nor shown.
  std::string usuario = Ambiente("ISC_USER");
  if (usuario.empty()) usuario = "SYSDBA";
  std::string senha = Ambiente("ISC_PASSWORD");
  if (senha.empty()) {
    std::vector<std::string> avisos;
    senha = support::LeConfiguracao(support::JuntaCaminho(support::WinDir(), support::kArquivoIni), &avisos)
                .senhaPadrao;
    for (const auto& a : avisos) std::fprintf(stderr, "Aviso: %s\n", support::ParaExibicao(a).c_str());
  }

  TelaTerminal tela;
  run::Servicos s(tela);
  // Outside an update run the parameter and message steps do their work, as
  // when the reference database is prepared. They write to the target
  // directly, not through the script, so a difference run skips them: it
  // must leave the target as it found it.
  s.VAtualizando = o.apenasDiferenca;
  s.VGeraArquivo = o.apenasDiferenca;
  s.eLogFilename = o.log;
  for (auto* c : {&s.Database1, &s.Database2}) {
    c->parametros().usuario = usuario;
    c->parametros().senha = senha;
  }
  s.Database1.parametros().database = o.origem;
  s.Database2.parametros().database = o.destino;

  std::string erro;
  try {
    s.Database1.abre();
    s.Database2.abre();
    schema::Estrutura estrutura(s);
    estrutura.AtualizaEstrutura();
    s.Database2.fecha();
    s.Database1.fecha();
  } catch (const std::exception& e) {
    erro = e.what();
    if (erro.empty()) erro = "erro desconhecido";
  }
  tela.termina();
  if (!erro.empty()) s.AddLog("Sincronização interrompida: " + erro);

  int codigo = kSucesso;
  try {
    s.GravaLog();
    if (erro.empty() && o.apenasDiferenca) run::GravaLinhas(o.script, s.MemoSQL);
  } catch (const std::exception& e) {
    if (erro.empty()) erro = e.what();
    else std::fprintf(stderr, "Erro: %s\n", support::ParaExibicao(e.what()).c_str());
  }

  if (!erro.empty()) {
    std::fprintf(stderr, "Erro: %s\n", support::ParaExibicao(erro).c_str());
    codigo = kErro;
  } else if (s.vErrorsCount > 0) {
    std::printf("Sincronização concluída com %d comando(s) com falha; veja o log %s\n", s.vErrorsCount,
                o.log.c_str());
    codigo = kComFalhas;
  } else {
    std::printf("Sincronização concluída sem falhas.\n");
  }
  if (o.apenasDiferenca && erro.empty()) std::printf("Script gravado em %s\n", o.script.c_str());
  return codigo;
}

}  // namespace

void RegistraSincronizar(CLI::App& app, int& codigoSaida) {
  auto o = std::make_shared<Opcoes>();
  CLI::App* cmd = app.add_subcommand(
      "sincronizar",
      "Cria no destino os objetos da referência que lhe faltam e atualiza os dados de sistema "
      "(usuário e senha: ISC_USER e ISC_PASSWORD, ou os padrões da configuração)");
  cmd->add_option("--origem", o->origem, "Base de referência (caminho local, ou servidor:caminho)")->required();
  cmd->add_option("--destino", o->destino, "Base a atualizar (caminho local, ou servidor:caminho)")->required();
  CLI::Option* dif = cmd->add_flag("--apenas-diferenca", o->apenasDiferenca,
                                   "Apenas gera o script de diferença, sem alterar o destino");
  cmd->add_option("--script", o->script, "Arquivo do script de diferença (padrão ZYL.DIF)")->needs(dif);
  cmd->add_option("--log", o->log, "Arquivo do log da atualização (padrão Atualiza.txt)");
  cmd->callback([o, &codigoSaida] { codigoSaida = Sincroniza(*o); });
}


}  // namespace zyl::cli
