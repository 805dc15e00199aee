/*
 * Shared byte-level helpers. LeUtf8 is the single UTF-8 decoder: ParaExibicao, Utf8ParaUtf16,
 * Utf8ParaWin1252 and Utf8Valido all rely on it advancing pos by at least one byte. kCp1252Alto is
 * used in both directions, by CodigoWin1252 for reading and by a linear search in Utf8ParaWin1252
 * for writing. WinDir resolves the configuration directory from the environment, using the two
 * anonymous helpers. LeArquivoLimitado reads a whole file under a size cap and reports its outcome
 * through the Leitura enum.
 */
#include "support/utils.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace zyl::support {

namespace {

// Windows-1252 positions 0x80-0x9F. The unassigned ones (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control of the same number, as Windows does.
constexpr std::array<char16_t, 32> kCp1252Alto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A variable that is set but empty is treated the same as one that is not set, so ZYL_WINDIR=""
// falls through to the next source.
const char* VariavelNaoVazia(const char* nome) {
  const char* v = std::getenv(nome);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

// A lone "/" is kept, because the loop stops at size 1. For example, "/cfg//" becomes "/cfg" and
// "/" stays "/".
std::string SemBarraFinal(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

char32_t LeUtf8(std::string_view texto, size_t& pos) {
  constexpr char32_t kInvalido = 0xFFFFFFFF;
  // Precondition: pos < texto.size(). Bytes below 0x80 are a one-byte sequence; continuation bytes
  // and bytes 0xF8-0xFF fall to the invalid branch.
  const auto b0 = static_cast<unsigned char>(texto[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  size_t n;
  char32_t cp;
  char32_t minimo;
  if ((b0 & 0xE0) == 0xC0) {
    n = 1, cp = b0 & 0x1F, minimo = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2, cp = b0 & 0x0F, minimo = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3, cp = b0 & 0x07, minimo = 0x10000;
  } else {
    ++pos;
    return kInvalido;
  }
  // The n continuation bytes must exist. For example, a lone "\xC3" at the end leaves size-pos = 1
  // <= n = 1, so it is rejected.
  if (texto.size() - pos <= n) {
    ++pos;
    return kInvalido;
  }
  for (size_t i = 1; i <= n; ++i) {
    const auto b = static_cast<unsigned char>(texto[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kInvalido;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // This rejects overlong forms (for example, C0 80 decodes to 0, which is below minimo 0x80),
  // values above U+10FFFF, and UTF-16 surrogates.
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kInvalido;
  }
  pos += n + 1;
  return cp;
}

std::string Trim(std::string_view texto) {
  size_t ini = 0;
  size_t fim = texto.size();
  while (ini < fim && static_cast<unsigned char>(texto[ini]) <= ' ') ++ini;
  while (fim > ini && static_cast<unsigned char>(texto[fim - 1]) <= ' ') --fim;
  return std::string(texto.substr(ini, fim - ini));
}

std::string CriptBin(std::string_view texto) {
  std::string saida(texto);
  for (size_t i = 0; i < saida.size(); ++i) {
    const auto b = static_cast<unsigned char>(saida[i]);
    // k depends only on p mod 95 and m only on p mod 127, so reducing i by 95*127 leaves both keys
    // unchanged.
    const size_t p = i % (95 * 127);  // both keys repeat with this period
    if (b >= 0x20 && b <= 0x7E) {
      const unsigned k = static_cast<unsigned>((37 * p + 11) % 95);
      // Worked example at i = 0: k = 11. 'A' (0x41) gives (11+95-33)%95 = 73, which is 'i' (0x69).
      // Applying the same rule to 'i' gives (11+95-73)%95 = 33, which is 'A' again.
      saida[i] = static_cast<char>(0x20 + (k + 95 - (b - 0x20)) % 95);
    } else if (b >= 0x80) {
      const unsigned m = static_cast<unsigned>((53 * p + 29) % 127 + 1);
      // Because m is between 1 and 127, the XOR never touches bit 7. At i = 0, m is 30, so 0xE9
      // becomes 0xF7.
      saida[i] = static_cast<char>(b ^ m);
    }
  }
  return saida;
}

std::string GetMd5(std::string_view texto) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (EVP_Digest(texto.data(), texto.size(), digest, &tamanho, EVP_md5(), nullptr) != 1) {
    // Only possible when the crypto library itself is broken (e.g. MD5
    // disabled by a FIPS-only configuration).
    throw std::runtime_error("Falha ao calcular o resumo MD5 (biblioteca OpenSSL)");
  }
  // MD5 yields 16 bytes, so the result has 32 hex digits.
  return BytesParaHex(std::string_view(reinterpret_cast<const char*>(digest), tamanho));
}

std::string WinDir() {
  // Environment order: ZYL_WINDIR as given, then XDG_CONFIG_HOME plus "zyl", then the home
  // directory. Each is stripped of trailing slashes before joining.
  if (const char* dir = VariavelNaoVazia("ZYL_WINDIR")) return SemBarraFinal(dir);
  if (const char* xdg = VariavelNaoVazia("XDG_CONFIG_HOME")) {
    return JuntaCaminho(SemBarraFinal(xdg), "zyl");
  }
  std::string home;
  if (const char* h = VariavelNaoVazia("HOME")) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  if (home.empty()) return ".";
  // A home of "/" stays "/", and JuntaCaminho adds no second separator, so the result is
  // "/.config/zyl".
  return JuntaCaminho(SemBarraFinal(home), ".config/zyl");
}

std::string JuntaCaminho(std::string_view dir, std::string_view nome) {
  std::string saida(dir);
  // An empty directory gives the name alone, since no separator is added.
  if (!saida.empty() && saida.back() != '/') saida += '/';
  saida += nome;
  return saida;
}

// Standard UTF-8 encoding by range. For example, 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC.
void AcrescentaUtf8(std::string& destino, char32_t cp) {
  if (cp < 0x80) {
    destino += static_cast<char>(cp);
  } else if (cp < 0x800) {
    destino += static_cast<char>(0xC0 | (cp >> 6));
    destino += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    destino += static_cast<char>(0xE0 | (cp >> 12));
    destino += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    destino += static_cast<char>(0xF0 | (cp >> 18));
    destino += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    destino += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Only 0x80-0x9F go through the table. Every other byte is its own code point, as in Latin-1.
char16_t CodigoWin1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kCp1252Alto[b - 0x80] : b; }

std::string Win1252ParaUtf8(std::string_view texto) {
  std::string saida;
  // The extra quarter is only a capacity hint for bytes that expand to two or three UTF-8 bytes.
  saida.reserve(texto.size() + texto.size() / 4);
  for (char c : texto) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      saida += c;
    } else {
      AcrescentaUtf8(saida, CodigoWin1252(b));
    }
  }
  return saida;
}

std::string Utf8ParaWin1252(std::string_view texto, char substituto) {
  std::string saida;
  saida.reserve(texto.size());
  size_t pos = 0;
  while (pos < texto.size()) {
    const char32_t cp = LeUtf8(texto, pos);
    // U+00A0-U+00FF share their value with the Windows-1252 byte, so they are copied directly.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      saida += static_cast<char>(cp);
      continue;
    }
    char convertido = substituto;
    // A code point at table index i becomes byte 0x80 + i. The invalid marker 0xFFFFFFFF and code
    // points not found in the table, such as U+1F600, become substituto.
    for (size_t i = 0; i < kCp1252Alto.size(); ++i) {
      if (kCp1252Alto[i] == cp) {
        convertido = static_cast<char>(0x80 + i);
        break;
      }
    }
    saida += convertido;
  }
  return saida;
}

// An empty text counts as valid.
bool Utf8Valido(std::string_view texto) {
  size_t pos = 0;
  while (pos < texto.size()) {
    if (LeUtf8(texto, pos) == 0xFFFFFFFF) return false;
  }
  return true;
}

std::string BytesParaHex(std::string_view bytes) {
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string saida;
  saida.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    saida += kDigitos[b >> 4];
    saida += kDigitos[b & 0x0F];
  }
  return saida;
}

bool HexParaBytes(std::string_view hex, std::string& saida) {
  auto valor = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // On an odd length the function returns before clear, so saida keeps its previous contents.
  if (hex.size() % 2 != 0) return false;
  saida.clear();
  saida.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int alto = valor(hex[i]);
    const int baixo = valor(hex[i + 1]);
    // For example, "0G" fails here after saida has been cleared. For "ab0G", saida is left holding
    // one byte, 0xAB.
    if (alto < 0 || baixo < 0) return false;
    saida += static_cast<char>((alto << 4) | baixo);
  }
  return true;
}

std::string MaiusculasAscii(std::string_view texto) {
  std::string saida(texto);
  for (char& c : saida) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return saida;
}

bool IguaisSemCaixa(std::string_view a, std::string_view b) {
  // Only ASCII letters are folded. Bytes of 0x80 and above must match exactly, so "é" in two
  // encodings compares unequal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

Leitura LeArquivoLimitado(const std::string& caminho, uintmax_t limite, std::string& conteudo, std::string& motivo) {
  conteudo.clear();
  // O_NONBLOCK: opening a FIFO without a writer does not wait.
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Leitura::Ausente;
    motivo = std::strerror(errno);
    return Leitura::Erro;
  }
  struct stat st {};
  // The outcome is collected in r so that the single close below runs on every path.
  Leitura r = Leitura::Lido;
  if (fstat(fd, &st) != 0) {
    motivo = std::strerror(errno);
    r = Leitura::Erro;
  } else if (S_ISDIR(st.st_mode)) {
    motivo = "o caminho é um diretório, não um arquivo";
    r = Leitura::Erro;
  } else if (!S_ISREG(st.st_mode)) {
    motivo = "não é um arquivo comum (FIFO, dispositivo ou soquete)";
    r = Leitura::Erro;
  } else if (static_cast<uintmax_t>(st.st_size) > limite) {
    motivo = "arquivo grande demais (" + std::to_string(st.st_size) + " bytes; o máximo é " +
             std::to_string(limite) + ")";
    r = Leitura::Erro;
  } else {
    conteudo.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        // The descriptor is non-blocking, so EAGAIN is retried just like EINTR.
        if (errno == EINTR || errno == EAGAIN) continue;
        motivo = std::strerror(errno);
        r = Leitura::Erro;
        break;
      }
      if (n == 0) break;
      if (conteudo.size() + static_cast<size_t>(n) > limite) {
        motivo = "arquivo grande demais (mais de " + std::to_string(limite) + " bytes)";
        r = Leitura::Erro;
        break;
      }
      conteudo.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  // Any failure leaves conteudo empty. On success motivo is not touched.
  if (r != Leitura::Lido) conteudo.clear();
  return r;
}

}  // namespace zyl::support
