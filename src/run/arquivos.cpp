/*
 * Guards and writes the output files of a run. ConfereArquivoSaida runs before any change and
 * refuses a path that is empty, a directory, not a regular file, not writable, or a Firebird
 * database by header. It also refuses one of the run's own databases (through CaminhoLocalDaBase)
 * or another output file. It then proves a file can be created in the directory. GravaArquivo
 * writes into a temporary file beside the target, syncs it and renames it over the target, so
 * readers see either the old or the new content. Nome makes every path printable for the messages
 * that Recusa throws.
 */
#include "run/arquivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "support/utils.h"

namespace zyl::run {

namespace {

namespace fs = std::filesystem;

// Text of a system error number, used for the reason part of the messages.
std::string Sistema(int err) { return std::strerror(err); }

// The path as it may be shown: invalid UTF-8 bytes and control characters as
// \xNN.
std::string Nome(const std::string& caminho) {
  std::string saida;
  for (size_t i = 0; i < caminho.size();) {
    const size_t inicio = i;
    const char32_t cp = support::LeUtf8(caminho, i);
    // LeUtf8 moves i past one code point. For a rejected sequence or a control character, each
    // byte it consumed is written as \xNN, so a newline appears as \x0A and the message stays on
    // one line.
    if (cp == 0xFFFFFFFF || cp < 0x20 || cp == 0x7F) {
      for (size_t k = inicio; k < i; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(caminho[k]));
        saida += hex;
      }
    } else {
      saida.append(caminho, inicio, i - inicio);
    }
  }
  return saida;
}

// Message form: Arquivo de log "path" recusado: reason.
[[noreturn]] void Recusa(const std::string& papel, const std::string& caminho, const std::string& motivo) {
  throw std::runtime_error("Arquivo de " + papel + " \"" + Nome(caminho) + "\" recusado: " + motivo);
}

// The directory of a file path ("." for a bare name).
std::string Diretorio(const std::string& caminho) {
  const fs::path p(caminho);
  const fs::path pai = p.parent_path();
  // "saida.txt" gives ".", so stat and mkstemp look at the working directory.
  return pai.empty() ? std::string(".") : pai.string();
}

// Same file (device and inode) when both exist.
bool MesmoArquivo(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // False when either file is missing, so paths that do not exist yet are left to MesmoCaminho.
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Same path once made absolute and normal (for files that do not exist yet).
bool MesmoCaminho(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec1), ec1);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec2), ec2);
  // If either path cannot be made absolute, both are compared by their lexical normal form only.
  if (ec1 || ec2) return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
  return pa == pb;
}

bool EhEsteComputador(const std::string& host) {
  if (host.empty()) return false;
  const std::string h = support::MaiusculasAscii(host);
  // Loopback names are matched without looking at the system host name.
  if (h == "LOCALHOST" || h == "127.0.0.1" || h == "::1" || h == "[::1]") return true;
  char nome[256] = {};
  // The size minus one keeps a terminating zero even when the name is truncated.
  if (gethostname(nome, sizeof nome - 1) == 0 && support::IguaisSemCaixa(nome, host)) return true;
  return false;
}

// Writes all of `dados` to `fd`; false with errno on a failure.
bool EscreveTudo(int fd, const std::string& dados) {
  size_t feito = 0;
  while (feito < dados.size()) {
    // write may write fewer bytes than asked, so the loop resumes at `feito` until all bytes are
    // out.
    const ssize_t n = ::write(fd, dados.data() + feito, dados.size() - feito);
    if (n < 0) {
      // A write interrupted by a signal is retried and is not reported as a failure.
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      // A write of zero bytes would loop forever, so it is reported as a full disk.
      errno = ENOSPC;
      return false;
    }
    feito += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool EhBaseFirebird(const std::string& caminho) {
  // O_NONBLOCK keeps the open from blocking on a FIFO, which the S_ISREG check then rejects
  // without reading.
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  unsigned char h[32] = {};
  ssize_t n = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::pread(fd, h, sizeof h, 0);
  ::close(fd);
  if (n < static_cast<ssize_t>(sizeof h)) return false;
  // Page header: pag_type (1: database header); the header page then holds
  // the page size (16-bit, offset 16) and the on-disk structure version
  // (offset 18; bit 15 marks Firebird's own versions).
  const unsigned tamanho = h[16] | (h[17] << 8);
  const unsigned ods = h[18] | (h[19] << 8);
  // A power of two has one bit set: 4096 & 4095 is 0, while 3000 & 2999 is not.
  const bool tamanhoValido = tamanho >= 1024 && tamanho <= 65536 && (tamanho & (tamanho - 1)) == 0;
  const unsigned versao = ods & 0x7FFF;
  return h[0] == 1 && tamanhoValido && versao >= 8 && versao <= 32;
}

std::string CaminhoLocalDaBase(const std::string& database) {
  // "host:path", "host/port:path", "[ipv6]:path"; an absolute path, or a
  // name without a colon, is a file of this machine (embedded engine).
  size_t doisPontos = database.find(':');
  // With a leading bracket, the colon is searched for after ']', so in "[::1]:/dados/a.fdb" the
  // address's own colons are skipped.
  if (!database.empty() && database[0] == '[') {
    const size_t fecha = database.find(']');
    doisPontos = fecha == std::string::npos ? std::string::npos : database.find(':', fecha);
  }
  // A string with no colon, or one starting with '/', is already a local path, even if it contains
  // a colon later.
  if (doisPontos == std::string::npos || database[0] == '/') return database;
  std::string host = database.substr(0, doisPontos);
  // "servidor/3050" keeps only "servidor" for the host comparison.
  if (const size_t porta = host.find('/'); porta != std::string::npos) host.erase(porta);
  if (!host.empty() && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // A base on another server has no local file to compare against.
  if (!EhEsteComputador(host)) return "";
  return database.substr(doisPontos + 1);
}

void ConfereArquivoSaida(const std::string& caminho, const std::string& papel, const std::vector<std::string>& bases,
                         const std::vector<std::string>& outros) {
  if (caminho.empty()) Recusa(papel, caminho, "o nome está vazio.");
  if (caminho.back() == '/') Recusa(papel, caminho, "o caminho é um diretório, não um arquivo.");

  for (const std::string& base : bases) {
    const std::string local = CaminhoLocalDaBase(base);
    // The inode test catches links and other names for an existing file, and the path test covers
    // a file that does not exist yet.
    if (!local.empty() && (MesmoArquivo(caminho, local) || MesmoCaminho(caminho, local))) {
      Recusa(papel, caminho, "é a base de dados \"" + Nome(base) + "\" desta execução.");
    }
  }
  for (const std::string& outro : outros) {
    if (!outro.empty() && (MesmoArquivo(caminho, outro) || MesmoCaminho(caminho, outro))) {
      Recusa(papel, caminho, "é também o arquivo \"" + Nome(outro) + "\" desta execução.");
    }
  }

  struct stat st {};
  // Any stat failure other than "does not exist" is refused with the system reason, for example a
  // permission denied on a parent directory.
  if (stat(caminho.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Recusa(papel, caminho, "o caminho é um diretório, não um arquivo.");
    if (!S_ISREG(st.st_mode)) Recusa(papel, caminho, "não é um arquivo comum (dispositivo, FIFO ou soquete).");
    if (EhBaseFirebird(caminho)) Recusa(papel, caminho, "é uma base de dados Firebird e seria destruída.");
    if (access(caminho.c_str(), W_OK) != 0) Recusa(papel, caminho, Sistema(errno) + ".");
  } else if (errno != ENOENT) {
    Recusa(papel, caminho, Sistema(errno) + ".");
  }

  // The directory must exist and take a new file (the file is written
  // beside its final name, then renamed).
  const std::string dir = Diretorio(caminho);
  struct stat sd {};
  if (stat(dir.c_str(), &sd) != 0) Recusa(papel, caminho, "diretório \"" + Nome(dir) + "\": " + Sistema(errno) + ".");
  if (!S_ISDIR(sd.st_mode)) Recusa(papel, caminho, "\"" + Nome(dir) + "\" não é um diretório.");
  // mkstemp creates a uniquely named probe file, proving the same kind of creation that
  // GravaArquivo needs. The probe is removed at once.
  std::string modelo = (fs::path(dir) / ".zyl-teste-XXXXXX").string();
  const int fd = mkstemp(modelo.data());
  if (fd < 0) Recusa(papel, caminho, "não é possível criar arquivos em \"" + Nome(dir) + "\": " + Sistema(errno) + ".");
  ::close(fd);
  ::unlink(modelo.c_str());
}

void GravaArquivo(const std::string& caminho, const std::string& conteudo) {
  const std::string prefixo = "Não foi possível gravar o arquivo " + Nome(caminho) + ": ";
  if (caminho.empty()) throw std::runtime_error("Não foi possível gravar o arquivo: o nome está vazio");
  struct stat st {};
  if (stat(caminho.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw std::runtime_error(prefixo + "o caminho é um diretório");
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(prefixo + "não é um arquivo comum");
    if (EhBaseFirebird(caminho)) throw std::runtime_error(prefixo + "é uma base de dados Firebird");
  }
  // The temporary file sits in the target's directory, so the rename stays within one file system.
  // The random suffix avoids touching an existing file.
  std::string temp = (fs::path(Diretorio(caminho)) / (fs::path(caminho).filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw std::runtime_error(prefixo + Sistema(errno));
  int err = 0;
  if (!EscreveTudo(fd, conteudo)) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // Keep the permissions a file created the usual way would have.
  const mode_t mascara = umask(0);
  umask(mascara);
  if (err == 0) fchmod(fd, 0666 & ~mascara);
  if (::close(fd) != 0 && err == 0) err = errno;
  // rename replaces the old file in one step, and every earlier failure leaves the old file
  // untouched.
  if (err == 0 && std::rename(temp.c_str(), caminho.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    throw std::runtime_error(prefixo + Sistema(err));
  }
  // The new name reaches the disk too.
  const int dfd = ::open(Diretorio(caminho).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The directory sync is best effort, and its failure does not fail the write.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace zyl::run
