/*
 * Gathers the machine facts for the error report. Operating system names come from QSysInfo,
 * kernel numbers and build text from uname, and processor data from the first block of
 * /proc/cpuinfo. Memory comes from sysinfo and the display from the primary screen. Thread
 * identifiers are kernel ids from gettid. MarcaThreadPrincipal stores the calling thread's id in
 * an atomic that IdThreadPrincipal reads from any thread.
 */
#include "app/sistema.h"

#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

namespace zyl::app {

namespace {

// Zero means no thread has been marked as main yet.
std::atomic<int64_t> idPrincipal{0};

// Takes the text after the first colon without its leading blanks and tabs: "cpu MHz\t: 2400.000"
// gives "2400.000". A line without a colon gives an empty string.
std::string Valor(const std::string& linha) {
  const auto p = linha.find(':');
  if (p == std::string::npos) return {};
  const auto i = linha.find_first_not_of(" \t", p + 1);
  return i == std::string::npos ? std::string() : linha.substr(i);
}

void LeProcessador(DadosSistema& s) {
  std::ifstream f("/proc/cpuinfo");
  std::string linha;
  while (std::getline(f, linha)) {
    // cpuinfo separates processors with a blank line, so reading stops after the first one.
    if (linha.empty()) break;  // first processor only
    // The key runs up to the first tab or colon: "model name\t: X" gives "model name".
    const std::string chave = linha.substr(0, linha.find_first_of("\t:"));
    if (chave == "vendor_id") s.fabricante = Valor(linha);
    else if (chave == "model name") s.processador = Valor(linha);
    else if (chave == "cpu MHz") s.mhz = static_cast<int>(std::stod("0" + Valor(linha)));
    else if (chave == "flags") {
      std::istringstream in(Valor(linha));
      for (std::string flag; in >> flag;) s.recursos.push_back(flag);
    }
  }
}

}  // namespace

int64_t IdThread() { return static_cast<int64_t>(::syscall(SYS_gettid)); }

void MarcaThreadPrincipal() { idPrincipal = IdThread(); }

// Before MarcaThreadPrincipal runs, the process id is used; on Linux it equals the main thread's
// id.
int64_t IdThreadPrincipal() { return idPrincipal.load() ? idPrincipal.load() : static_cast<int64_t>(::getpid()); }

DadosSistema ColetaSistema() {
  DadosSistema s;
  s.sistema = QSysInfo::prettyProductName().toStdString();
  s.nucleo = QSysInfo::kernelType().toStdString();
  utsname u{};
  if (::uname(&u) == 0) {
    int maior = 0, menor = 0;
    unsigned build = 0;
    // A release such as "5.10.3-x" gives 5, 10 and 3; numbers sscanf cannot read stay 0.
    std::sscanf(u.release, "%d.%d.%u", &maior, &menor, &build);
    s.versaoMaior = maior;
    s.versaoMenor = menor;
    s.build = build;
    s.complemento = u.version;
  }
  try {
    LeProcessador(s);
  } catch (...) {
    // A processor description that cannot be read leaves its fields empty.
  }
  struct sysinfo si{};
  if (::sysinfo(&si) == 0) {
    // The count is multiplied by mem_unit to get bytes, then divided down to megabytes.
    s.memoria = static_cast<int64_t>(si.totalram) * si.mem_unit / (1024 * 1024);
    s.livre = static_cast<int64_t>(si.freeram) * si.mem_unit / (1024 * 1024);
  }
  // Without a primary screen, the width, height and depth stay 0.
  if (auto* tela = QGuiApplication::primaryScreen()) {
    s.larguraTela = tela->geometry().width();
    s.alturaTela = tela->geometry().height();
    s.bpp = tela->depth();
  }
  return s;
}

}  // namespace zyl::app
