#include "cli/comum.h"

#include <langinfo.h>
#include <signal.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/texto.h"
#include "support/utils.h"

namespace zyl::cli {

namespace {

volatile sig_atomic_t sinalRecebido = 0;

extern "C" void AoSinal(int sinal) {
  if (sinalRecebido == 0) {
    sinalRecebido = sinal;
    return;
  }
  // A second signal ends the program at once.
  signal(sinal, SIG_DFL);
  raise(sinal);
}

std::string Ambiente(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? v : "";
}

void Hex(std::string& saida, unsigned char b) {
  static const char* dig = "0123456789ABCDEF";
  saida += "\\x";
  saida += dig[b >> 4];
  saida += dig[b & 0xF];
}

}  // namespace

void IniciaPrograma() {
  const char* loc = std::setlocale(LC_ALL, "");
  if (loc == nullptr || std::strcmp(loc, "C") == 0 || std::strcmp(loc, "POSIX") == 0) {
    // No usable locale in the environment: file names are bytes, which
    // UTF-8 passes unchanged.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
  }
  // Numbers, dates and messages of the program stay in the C forms.
  std::setlocale(LC_NUMERIC, "C");
}

std::string ArquivoIni() { return support::JuntaCaminho(support::WinDir(), support::kArquivoIni); }

support::Configuracao ConfiguracaoDoPrograma() {
  std::vector<std::string> avisos;
  const bool senhaUsada = Ambiente("ISC_PASSWORD").empty();
  support::Configuracao cfg = support::LeConfiguracao(ArquivoIni(), &avisos, senhaUsada);
  for (const auto& a : avisos) std::fprintf(stderr, "Aviso: %s\n", TextoDeTela(a).c_str());
  return cfg;
}

Credenciais CredenciaisFirebird(const support::Configuracao& cfg) {
  Credenciais c;
  c.usuario = Ambiente("ISC_USER");
  if (c.usuario.empty()) c.usuario = "SYSDBA";
  c.senha = Ambiente("ISC_PASSWORD");
  if (c.senha.empty()) c.senha = cfg.senhaPadrao;
  return c;
}

db::ParametrosConexao ParametrosDe(const std::string& database, const Credenciais& c,
                                   const support::Configuracao& cfg) {
  db::ParametrosConexao p;
  p.database = database;
  p.usuario = c.usuario;
  p.senha = c.senha;
  p.esperaBloqueio = cfg.esperaBloqueio;
  return p;
}

void InstalaSinais() {
  struct sigaction sa {};
  sa.sa_handler = AoSinal;
  sigemptyset(&sa.sa_mask);
  // The first signal is recorded; a second one ends the program at once.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // The client library would shut every connection down on these signals;
  // it keeps them, and calls this handler (installed first) as well.
  db::MantemConexoesAoReceberSinal();
}

int SinalRecebido() { return static_cast<int>(sinalRecebido); }

std::string NomeSinal(int sinal) {
  if (sinal == SIGINT) return "SIGINT";
  if (sinal == SIGTERM) return "SIGTERM";
  return "sinal " + std::to_string(sinal);
}

Interrompido::Interrompido(int sinal)
    : std::runtime_error("interrompida pelo sinal " + NomeSinal(sinal)), sinal_(sinal) {}

void VerificaInterrupcao() {
  if (int s = SinalRecebido()) throw Interrompido(s);
}

std::string Exibivel(std::string_view nome) {
  std::string saida;
  saida.reserve(nome.size());
  for (size_t i = 0; i < nome.size();) {
    const size_t inicio = i;
    const char32_t cp = support::LeUtf8(nome, i);
    if (cp == 0xFFFFFFFF) {
      Hex(saida, static_cast<unsigned char>(nome[inicio]));
    } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      for (size_t k = inicio; k < i; ++k) Hex(saida, static_cast<unsigned char>(nome[k]));
    } else {
      saida.append(nome.substr(inicio, i - inicio));
    }
  }
  return saida;
}

std::string TextoDeTela(std::string_view texto) {
  const std::string utf8 = support::ParaExibicao(texto);
  std::string saida;
  saida.reserve(utf8.size());
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\n' && c != '\t') || b == 0x7F) {
      if (c == '\r') continue;  // CR LF shows as a line break
      Hex(saida, b);
    } else {
      saida += c;
    }
  }
  return saida;
}

}  // namespace zyl::cli
