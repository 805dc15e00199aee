#pragma once
// The technical report of an unexpected error: the explanation shown to the
// user and the report lines (exception data, call stack, system description,
// chain of focused controls). Pure text building; the facts are gathered by
// excecoes.h and sistema.h.
#include <cstdint>
#include <string>
#include <vector>

namespace zyl::app {

// What is known about one unexpected error.
struct InfoExcecao {
  std::string classe;               // type of the exception object
  std::string mensagem;             // what(); empty for a non-exception object
  bool ehExcecao = true;            // false: an object that is no exception
  uintptr_t endereco = 0;           // code address where it was caught
  std::string thread;               // name of the thread it came from (empty: main thread)
  int64_t idThreadPrincipal = 0;
  int64_t idThreadExcecao = 0;
  std::string horaPilha;            // when the stack was taken
  std::vector<std::string> pilha;   // one line per frame
  std::vector<std::string> controles;  // focused control first, up to its window
};

// Facts of the machine for the report.
struct DadosSistema {
  std::string sistema;       // e.g. "Debian GNU/Linux 12 (bookworm)"
  std::string nucleo;        // e.g. "linux"
  int versaoMaior = 0, versaoMenor = 0;
  unsigned build = 0;
  std::string complemento;   // kernel build text
  std::string fabricante, processador;
  int mhz = 0;
  std::vector<std::string> recursos;  // cpuinfo flags
  int64_t memoria = 0, livre = 0;     // MB
  int larguraTela = 0, alturaTela = 0, bpp = 0;
};

// The message with "." appended when it does not end with one, line breaks
// as '\n'.
std::string MensagemComPonto(const std::string& mensagem);

// Start of the dialog's text: the explanation and the message (or the class
// name of a non-exception object).
std::string TextoExplicacao(const InfoExcecao& e);

// The report as the dialog first shows it: header and exception lines.
// `quando` is the date and time of the report.
std::vector<std::string> RelatorioInicial(const InfoExcecao& e, const std::string& titulo,
                                          const std::string& arquivo, const std::string& quando);

// The rest of the report: thread identifiers, call stack, system part and
// the chain of focused controls.
std::vector<std::string> RelatorioComplemento(const InfoExcecao& e, const DadosSistema& s);

// Processor feature texts (" MMX", " SSE2", " 64 bits", ...) in the report's
// order, from the flags of /proc/cpuinfo.
std::string RecursosProcessador(const std::vector<std::string>& flags);

// The lines of the system part.
std::vector<std::string> LinhasSistema(const DadosSistema& s);

// Text copied by Ctrl+C: the dialog's text ending with a line break, an empty
// line, then the report.
std::string TextoCopiado(const std::string& texto, const std::vector<std::string>& relatorio);

// A separator line of the report.
extern const char* const kSeparador;

}  // namespace zyl::app
