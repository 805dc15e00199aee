/*
 * Implements the operator screen for the commands that ask things: yes/no questions, file paths,
 * the warning about connected users and the base version are read from stdin when it is a
 * terminal, and are refused or cancelled otherwise. Every answer, automatic ones included, is
 * logged as "Pergunta: ... Resposta: ..." once defineServicos has handed over the services, which
 * PreparaServicos does. Helpers shared by the commands are also here: the version format check,
 * directory normalisation and building a typed-in base selection.
 */
#include "cli/tela_interativa.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/comum.h"

namespace zyl::cli {
namespace {

constexpr const char* kSemTerminal = " (sem terminal)";

// Only these exact forms count as yes; "y", "sim " with a trailing blank or any other text is no.
bool Sim(const std::string& r) { return r == "s" || r == "S" || r == "sim" || r == "Sim" || r == "SIM"; }

}  // namespace

// Interactive only when stdin is a tty and terminal() also reports true; otherwise every prompt
// takes the non-interactive branch.
TelaInterativa::TelaInterativa(bool confirmado, std::optional<std::string> versao)
    : confirmado_(confirmado), versao_(std::move(versao)), interativa_(isatty(STDIN_FILENO) == 1 && terminal()) {}

// The prompt goes to stderr so stdout keeps only results; end of input yields nullopt, and a
// trailing CR is dropped so a CR LF line compares like a plain one.
std::optional<std::string> TelaInterativa::Le(const std::string& texto) {
  termina();
  std::fprintf(stderr, "%s", TextoDeTela(texto).c_str());
  std::fflush(stderr);
  std::string l;
  if (!std::getline(std::cin, l)) return std::nullopt;
  if (!l.empty() && l.back() == '\r') l.pop_back();
  return l;
}

void TelaInterativa::Registra(const std::string& pergunta, const std::string& resposta) {
  if (s_) s_->AddLog("Pergunta: " + pergunta + " Resposta: " + resposta);
}

bool TelaInterativa::pergunta(const std::string& mensagem, char, const std::string&) {
  // Only this exact confirmation message is accepted automatically when confirmado is set; every
  // other question still goes through the normal path.
  if (confirmado_ && mensagem == "Confirma Atualizar esta Base ?") return true;
  // Without a terminal the answer is always no, both shown and logged with the "(sem terminal)"
  // mark.
  if (!interativa_) {
    linha(mensagem + " Não" + kSemTerminal);
    Registra(mensagem, std::string("Não") + kSemTerminal);
    return false;
  }
  auto r = Le(mensagem + " [s/N] ");
  // End of input or any non-yes text gives no, matching the [s/N] default.
  const bool sim = r && Sim(*r);
  Registra(mensagem, sim ? "Sim" : "Não");
  return sim;
}

std::optional<std::string> TelaInterativa::abreArquivo(const std::string& titulo, const std::string&,
                                                       const std::string&, const std::string&) {
  if (!interativa_) {
    linha(titulo + ": cancelado" + kSemTerminal);
    Registra(titulo, std::string("Cancelar") + kSemTerminal);
    return std::nullopt;
  }
  auto r = Le(titulo + " - caminho do arquivo (Enter cancela): ");
  // An empty line or end of input both cancel, so there is no way to return an empty path.
  if (!r || r->empty()) {
    Registra(titulo, "Cancelar");
    return std::nullopt;
  }
  Registra(titulo, *r);
  return r;
}

bool TelaInterativa::usuariosConectados(const std::string& rotulo,
                                        const std::vector<std::pair<std::string, std::string>>& logins) {
  linha("Atenção: Existem os seguintes Usuários utilizando o Sistema neste Momento. A Execução do "
        "Atualizador do Banco de Dados poderá acarretar algum erro.");
  linha("  Usuário\tComputador");
  for (const auto& [usuario, computador] : logins) linha("  " + usuario + "\t" + computador);
  linha(rotulo);
  if (!interativa_) {
    linha(std::string("Cancelar") + kSemTerminal);
    Registra(rotulo, std::string("Cancelar") + kSemTerminal);
    return false;
  }
  auto r = Le("Continua a atualização? [c = Continua / N = Cancelar] ");
  // Continues on "c", "C" or any yes form from Sim; anything else, including end of input,
  // cancels.
  const bool continua = r && (*r == "c" || *r == "C" || Sim(*r));
  Registra(rotulo, continua ? "Continua" : "Cancelar");
  return continua;
}

std::optional<std::string> TelaInterativa::versaoBase(const std::string& atual) {
  // A preset version is returned as given, without VersaoValida; criar-referencia validates it
  // before building the screen.
  if (versao_) {
    Registra("Versão da Base (atual " + atual + ")", *versao_);
    return versao_;
  }
  if (!interativa_) {
    Registra("Versão da Base (atual " + atual + ")", std::string("Cancela") + kSemTerminal);
    return std::nullopt;
  }
  // Repeats until a valid version or an empty line/end of input, which keeps the current version
  // by returning nullopt.
  for (;;) {
    auto r = Le("Informe a Versão da Base de Dados: ##.##.## (atual " + atual + "; Enter mantém): ");
    if (!r || r->empty()) {
      Registra("Versão da Base (atual " + atual + ")", "Cancela");
      return std::nullopt;
    }
    if (VersaoValida(*r)) {
      Registra("Versão da Base (atual " + atual + ")", *r);
      return r;
    }
    linha("Versão inválida: use dois dígitos, ponto, dois dígitos, ponto, dois dígitos (14.10.00).");
  }
}

bool VersaoValida(const std::string& v) {
  // Exactly eight characters with dots at positions 2 and 5, the rest digits or blanks: "14.10.00"
  // and " 1. 2. 3" pass, "14.1.00" fails on length.
  if (v.size() != 8 || v[2] != '.' || v[5] != '.') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (!(v[i] == ' ' || (v[i] >= '0' && v[i] <= '9'))) return false;
  return true;
}

std::string DiretorioComBarra(std::string dir) {
  // An empty directory stays empty rather than becoming "/"; "/dados" becomes "/dados/", and
  // "/dados/" is left as is.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

support::BaseSelecionada BaseDigitada(const std::string& servidor, const std::string& caminho,
                                      const Credenciais& cred) {
  support::BaseSelecionada b;
  // Marks the base as typed in, not taken from the catalogue.
  b.usaCatalogo = false;
  b.EDSERVIDOR = servidor;
  b.EDCAMINHO = DiretorioComBarra(caminho);
  b.EdUserName = cred.usuario;
  b.edPassword = cred.senha;
  return b;
}

void PreparaServicos(run::Servicos& s, TelaInterativa& tela, const std::string& log, const Credenciais& cred,
                     const support::Configuracao& cfg) {
  tela.defineServicos(&s);
  s.eLogFilename = log;
  s.Database1.parametros() = ParametrosDe("", cred, cfg);
  s.Database2.parametros() = ParametrosDe("", cred, cfg);
}

}  // namespace zyl::cli
