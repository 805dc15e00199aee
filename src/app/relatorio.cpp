/*
 * Builds the text of the unexpected-error report. TextoExplicacao gives the message shown to the
 * user, RelatorioInicial the header and exception lines, and RelatorioComplemento the thread,
 * stack, system and control lines. TextoCopiado joins text and report for the clipboard. The
 * report is a vector of lines without line endings; header text written with "\r\n" is split into
 * entries by Linhas. Line breaks in messages are turned into '\n' by NormalizaQuebras.
 */
#include "app/relatorio.h"

#include <algorithm>
#include <cstdio>

namespace zyl::app {

const char* const kSeparador = "--------------------------------------------------------------------------------";

namespace {

// snprintf writes at most 1023 characters plus the terminator, so a longer result is cut short.
std::string Formata(const char* formato, auto... valores) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, formato, valores...);
  return buf;
}

// Splits at "\r\n" and "\n".
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> r;
  std::string atual;
  for (size_t i = 0; i < texto.size(); ++i) {
    // A '\r' right before '\n' is skipped, so "a\r\nb" gives {"a", "b"}; a lone '\r' stays inside
    // its line.
    if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') continue;
    if (texto[i] == '\n') {
      r.push_back(atual);
      atual.clear();
    } else {
      atual += texto[i];
    }
  }
  // The last piece is always kept, so "a\n" gives {"a", ""} and empty text gives one empty line.
  r.push_back(atual);
  return r;
}

std::string NormalizaQuebras(const std::string& t) {
  std::string r;
  for (size_t i = 0; i < t.size(); ++i) {
    // A lone '\r' and a "\r\n" pair both become one '\n': "a\rb\r\nc" becomes "a\nb\nc".
    if (t[i] == '\r') {
      r += '\n';
      if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else {
      r += t[i];
    }
  }
  return r;
}

}  // namespace

std::string MensagemComPonto(const std::string& mensagem) {
  std::string m = NormalizaQuebras(mensagem);
  // "Falhou" becomes "Falhou.", and an empty message becomes ".".
  if (m.empty() || m.back() != '.') m += '.';
  return m;
}

std::string TextoExplicacao(const InfoExcecao& e) {
  const std::string explicacao =
      "Ocorreu um erro durante a execução deste Programa.\r\n"
      "A aplicação pode tornar-se instável e até mesmo inútil.\r\n"
      "É recomendado que você salve seu trabalho e fecha este aplicativo.\r\n\r\n";
  // The explanation ends with an empty line; after it comes the message for an exception, else the
  // object's class name.
  return NormalizaQuebras(explicacao) + (e.ehExcecao ? MensagemComPonto(e.mensagem) : e.classe);
}

std::vector<std::string> RelatorioInicial(const InfoExcecao& e, const std::string& titulo,
                                          const std::string& arquivo, const std::string& quando) {
  // The report opens with a separator, and another closes the header block.
  std::vector<std::string> r{kSeparador};
  const std::string cabecalho = Formata(
      "Log de exceção com informações técnicas detalhadas. gerado em %s.\r\n"
      "Você pode enviá-lo para o fornecedor do aplicativo, ajudando-o a entender o que tenha acontecido.\r\n"
      " Título do Aplicativo: %s\r\n"
      " Arquivo do Aplicativo: %s",
      quando.c_str(), titulo.c_str(), arquivo.c_str());
  for (auto& l : Linhas(cabecalho)) r.push_back(l);
  r.push_back(kSeparador);
  r.push_back(Formata("Classe da Exceção: %s", e.classe.c_str()));
  // Only a real exception has a message line; other thrown objects get only their class line.
  if (e.ehExcecao) {
    // A multi-line message stays one entry: its lines follow the label.
    for (auto& l : Linhas(Formata("Mensagem da Exceção: %s", MensagemComPonto(e.mensagem).c_str()))) r.push_back(l);
  }
  // %p prints the code address where the error was caught.
  r.push_back(Formata("Endereço da Exceção: %p", reinterpret_cast<void*>(e.endereco)));
  // The thread line appears only when the thread has a name.
  if (!e.thread.empty()) r.push_back(Formata("Thread: %s", e.thread.c_str()));
  r.push_back(kSeparador);
  return r;
}

std::string RecursosProcessador(const std::vector<std::string>& flags) {
  // Flags match whole words only: "sse" does not match "sse2".
  auto tem = [&](const char* f) { return std::find(flags.begin(), flags.end(), f) != flags.end(); };
  // Report text and the cpuinfo flag that stands for it; no flag exists for
  // the FDIV bug and SSE5, so they never appear.
  static const std::pair<const char*, const char*> tabela[] = {
      {" MMXex", "mmxext"}, {" MMX", "mmx"},     {" SSE", "sse"},       {" SSE2", "sse2"},
      {" SSE3", "pni"},     {" SSSE3", "ssse3"}, {" SSE4A", "sse4a"},   {" 3DNow!ex", "3dnowext"},
      {" 3DNow!", "3dnow"}, {" 64 bits", "lm"},  {" DEP", "nx"},
  };
  // Texts follow the table's order, not the flags' order: flags "lm sse2 sse" give " SSE SSE2 64
  // bits".
  std::string r;
  for (auto& [texto, flag] : tabela)
    if (tem(flag)) r += texto;
  return r;
}

std::vector<std::string> LinhasSistema(const DadosSistema& s) {
  // The build number is printed in hex (%x), so 15 shows as "f". The kernel text follows quoted
  // after a trailing ", ".
  return {
      Formata("Sistema Operacional : %s %s, Versão: %d.%d, Build: %x, ", s.sistema.c_str(), s.nucleo.c_str(),
              s.versaoMaior, s.versaoMenor, s.build) +
          "\"" + s.complemento + "\"",
      Formata("Processador: %s, %s, %d MHz", s.fabricante.c_str(), s.processador.c_str(), s.mhz) +
          RecursosProcessador(s.recursos),
      Formata("Memória: %lld; Livre %lld", static_cast<long long>(s.memoria), static_cast<long long>(s.livre)),
      Formata("Monitor  : %dx%d pixels, %d bpp", s.larguraTela, s.alturaTela, s.bpp),
  };
}

std::vector<std::string> RelatorioComplemento(const InfoExcecao& e, const DadosSistema& s) {
  std::vector<std::string> r;
  r.push_back(Formata("Main thread ID = %lld", static_cast<long long>(e.idThreadPrincipal)));
  r.push_back(Formata("Exception thread ID = %lld", static_cast<long long>(e.idThreadExcecao)));
  r.push_back("Pilha de Exceção");
  r.push_back(Formata("Stack list, gerada %s", e.horaPilha.c_str()));
  // Stack lines are copied as given, one entry per frame.
  for (auto& l : e.pilha) r.push_back(l);
  r.push_back(kSeparador);
  for (auto& l : LinhasSistema(s)) r.push_back(l);
  r.push_back(kSeparador);
  r.push_back("Hierarquia de Controles Ativos:");
  // Focused-control lines follow in their given order.
  for (auto& l : e.controles) r.push_back(l);
  r.push_back(kSeparador);
  return r;
}

std::string TextoCopiado(const std::string& texto, const std::vector<std::string>& relatorio) {
  std::string r = texto;
  // The text ends with exactly one added '\n' when it lacks one, then an empty line: "abc" becomes
  // "abc\n\n" before the report, and empty text becomes "\n\n".
  if (r.empty() || r.back() != '\n') r += '\n';
  r += '\n';
  for (auto& l : relatorio) r += l + '\n';
  return r;
}

}  // namespace zyl::app
