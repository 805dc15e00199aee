/*
 * Keeps one progress line on stderr: each public call takes `mu_`, updates the header, item, count
 * or wait text, and `desenha` rebuilds the whole line from them and rewrites it in place, at most
 * every 100 ms unless forced. Any full line first goes through `terminaLocked`, which ends an open
 * progress line and resets the throttle so the next redraw happens at once. Off a terminal, only
 * headers and wait notices print, each on its own line.
 */
#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/comum.h"
#include "support/texto.h"

namespace zyl::cli {

// Counts only UTF-8 lead bytes (not 10xxxxxx continuation bytes) and cuts just before the
// character numbered `largura`+1. Example: "ação" with width 2 counts 'a' at byte 0 and 'ç' at
// byte 1, then meets 'ã' at byte 3 with the count already 2, and returns bytes 0–2, "aç".
std::string CortaUtf8(const std::string& s, size_t largura) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == largura) return s.substr(0, i);
  }
  return s;
}

TelaTerminal::TelaTerminal() : tty_(isatty(STDERR_FILENO) == 1) {}

void TelaTerminal::cabecalho(const std::string& texto) {
  std::lock_guard<std::mutex> l(mu_);
  cabecalho_ = TextoDeTela(texto);
  item_.clear();
  // A new step drops the previous item text and count, so they never appear after the new header.
  itens_ = run::Barra{0, 0, true};
  if (tty_) {
    desenha(true);
  } else {
    std::fprintf(stderr, "%s\n", cabecalho_.c_str());
    std::fflush(stderr);
  }
}

void TelaTerminal::status(const std::string& texto) {
  if (!tty_) return;
  std::lock_guard<std::mutex> l(mu_);
  item_ = TextoDeTela(texto);
  desenha(false);
}

void TelaTerminal::barraItens(const run::Barra& b) {
  if (!tty_) return;
  std::lock_guard<std::mutex> l(mu_);
  itens_ = b;
  desenha(false);
}

void TelaTerminal::processaMensagens() { VerificaInterrupcao(); }

void TelaTerminal::informa(const std::string& mensagem) { linha(mensagem); }

void TelaTerminal::aguardando(const std::string& texto) {
  std::lock_guard<std::mutex> l(mu_);
  const std::string anterior = espera_;
  espera_ = TextoDeTela(texto);
  if (tty_) {
    desenha(true);
    return;
  }
  // Not a terminal: a line when the waiting starts and every ten seconds.
  if (espera_.empty()) return;
  auto agora = std::chrono::steady_clock::now();
  if (anterior.empty() || agora - ultimaEspera_ >= std::chrono::seconds(10)) {
    ultimaEspera_ = agora;
    std::fprintf(stderr, "%s\n", espera_.c_str());
    std::fflush(stderr);
  }
}

void TelaTerminal::termina() {
  std::lock_guard<std::mutex> l(mu_);
  terminaLocked();
}

void TelaTerminal::linha(const std::string& texto) {
  std::lock_guard<std::mutex> l(mu_);
  terminaLocked();
  std::fprintf(stderr, "%s\n", TextoDeTela(texto).c_str());
  std::fflush(stderr);
}

void TelaTerminal::terminaLocked() {
  if (linhaAberta_) std::fputs("\n", stderr);
  linhaAberta_ = false;
  // The next progress line is drawn at once.
  ultimo_ = {};
}

void TelaTerminal::desenha(bool sempre) {
  auto agora = std::chrono::steady_clock::now();
  // Forced redraws (header, wait notice) skip the 100 ms limit; status and count updates within
  // 100 ms of the last draw are kept in the fields but not shown until a later redraw.
  if (!sempre && agora - ultimo_ < std::chrono::milliseconds(100)) return;
  ultimo_ = agora;
  std::string linha = cabecalho_;
  if (itens_.maximo > 0)
    linha += " [" + std::to_string(std::min(itens_.posicao, itens_.maximo)) + "/" + std::to_string(itens_.maximo) +
             "]";
  if (!espera_.empty())
    linha += "  " + espera_;
  else if (!item_.empty())
    linha += "  " + item_;
  linha = CortaUtf8(linha, Largura());
  // "\r" returns to column 0 and ESC[K erases the rest of the old line, so a shorter line leaves
  // no leftover characters.
  std::fprintf(stderr, "\r\033[K%s", linha.c_str());
  std::fflush(stderr);
  linhaAberta_ = true;
}

size_t TelaTerminal::Largura() {
  winsize w{};
  // Uses one column less than the window width; when the size cannot be read or the width is 0 or
  // 1, it falls back to 79.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 1) return w.ws_col - 1;
  return 79;
}

}  // namespace zyl::cli
