/*
 * Copies files for the update run and makes the backup copy of a target database. CopiaArquivo
 * opens the source, accepts only a regular file, streams its bytes through CopiaConteudo into a
 * mkstemp file beside the destination, gives that file the source's permission bits and times,
 * syncs it, and then renames or links it into place. FazBackup puts the copy under the base's
 * Backup directory and compares the calendar days of the two modification times to decide whether
 * to ask before replacing. Atualizacao::Backup applies this to the file the run connects to for a
 * base.
 */
#include "run/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "run/atualizacao.h"
#include "support/selecao.h"

namespace zyl::run {
namespace {

// Directory part of a path ("." when there is none) and file name part.
std::string Diretorio(const std::string& caminho) {
  size_t p = caminho.find_last_of('/');
  if (p == std::string::npos) return ".";
  // "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
  return p == 0 ? "/" : caminho.substr(0, p);
}

std::string NomeDoArquivo(const std::string& caminho) {
  size_t p = caminho.find_last_of('/');
  return p == std::string::npos ? caminho : caminho.substr(p + 1);
}

// Calendar day of a modification time, local time ("dd/mm/yyyy").
std::string Dia(time_t t) {
  std::tm tm{};
  // localtime_r writes into the caller's tm, so the day follows the local time zone.
  localtime_r(&t, &tm);
  char b[48];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return b;
}

// Copies the bytes of `de` into `para` (both open); 0 or an errno value.
int CopiaConteudo(int de, int para) {
  // The copy starts in the kernel; once it falls back, the rest of the file goes through read and
  // write.
  bool kernel = true;
  for (;;) {
    if (kernel) {
      // With null offsets, both descriptors' positions advance, so a fallback after a partial
      // kernel copy resumes where it stopped. A return of 0 means the end of the source.
      ssize_t n = copy_file_range(de, nullptr, para, nullptr, size_t{1} << 30, 0);
      if (n > 0) continue;
      if (n == 0) return 0;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
      kernel = false;  // the file systems cannot copy between themselves: plain reads and writes
    }
    // The static per-thread 1 MiB buffer keeps the large array off the stack.
    static thread_local char buf[1 << 20];
    ssize_t n = read(de, buf, sizeof buf);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // write may accept fewer bytes than asked, so it loops until all n bytes are out.
    for (ssize_t feito = 0; feito < n;) {
      ssize_t w = write(para, buf + feito, static_cast<size_t>(n - feito));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      feito += w;
    }
  }
}

}  // namespace

bool ArquivoExiste(const std::string& caminho) {
  struct stat st;
  return stat(caminho.c_str(), &st) == 0;
}

std::string CopiaArquivo(const std::string& origem, const std::string& destino, bool substitui) {
  int de = open(origem.c_str(), O_RDONLY | O_CLOEXEC);
  if (de < 0) return std::strerror(errno);
  struct stat st;
  if (fstat(de, &st) != 0) {
    int e = errno;
    close(de);
    return std::strerror(e);
  }
  if (!S_ISREG(st.st_mode)) {
    close(de);
    return std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  // The temporary file sits in the destination's directory, so rename and link stay on one file
  // system. For example, "/x/Backup/ZYL.GDB" gives "/x/Backup/.ZYL.GDB.XXXXXX", whose X's mkstemp
  // replaces.
  std::string temp = Diretorio(destino) + "/." + NomeDoArquivo(destino) + ".XXXXXX";
  int para = mkstemp(temp.data());
  if (para < 0) {
    int e = errno;
    close(de);
    return std::strerror(e);
  }
  int e = CopiaConteudo(de, para);
  if (e == 0 && fchmod(para, st.st_mode & 07777) != 0) e = errno;
  if (e == 0) {
    // Keeping the source's mtime is what lets FazBackup compare a backup's day with the source's
    // day.
    const timespec tempos[2] = {st.st_atim, st.st_mtim};
    if (futimens(para, tempos) != 0) e = errno;
  }
  // The copy must be on disk before it takes the place of the old one.
  if (e == 0 && fsync(para) != 0) e = errno;
  // A close failure is reported only when nothing failed before it.
  if (close(para) != 0 && e == 0) e = errno;
  close(de);
  if (e == 0) {
    if (substitui) {
      if (rename(temp.c_str(), destino.c_str()) != 0) e = errno;
    } else if (link(temp.c_str(), destino.c_str()) != 0) {
      e = errno;
    }
  }
  // After a successful link the destination holds the data, so the temporary name is dropped.
  // After any failure the partial copy is removed.
  if (e != 0 || !substitui) unlink(temp.c_str());
  return e == 0 ? std::string() : std::string(std::strerror(e));
}

ResultadoBackup FazBackup(Servicos& s, const std::string& origem, const std::string& caminho) {
  struct stat so;
  if (stat(origem.c_str(), &so) != 0 || S_ISDIR(so.st_mode)) {
    const std::string msg = "Arquivo " + origem + " não Encontrado !!!";
    s.AddLog(msg);
    s.tela().informa(msg);
    return ResultadoBackup::Ausente;
  }
  const std::string dir = caminho + "Backup";
  // The result is ignored on purpose: an existing directory is fine, and a real failure surfaces
  // as a copy error.
  mkdir(dir.c_str(), 0777);  // an existing directory is fine; a failure shows at the copy
  const std::string destino = dir + "/" + NomeDoArquivo(origem);
  struct stat sd;
  // The existing copy carries the modification time its source had when it was copied, so equal
  // days mean the source was last changed on the same day as the earlier backup's source.
  if (stat(destino.c_str(), &sd) == 0 && Dia(so.st_mtime) == Dia(sd.st_mtime)) {
    if (!Pergunta(s.tela(), "Ja foi feito backup nesta data. Confirma sobrepor o arquivo ?", 'S', "Q"))
      return ResultadoBackup::Mantido;
  }
  const std::string erro = CopiaArquivo(origem, destino, true);
  if (!erro.empty()) {
    const std::string msg = "Não foi possível fazer o backup de " + origem + " em " + destino + ": " + erro;
    s.AddLog(msg);
    s.tela().informa(msg);
    return ResultadoBackup::Falhou;
  }
  return ResultadoBackup::Copiado;
}

bool Atualizacao::Backup(const support::BaseSelecionada& base) {
  // Only Copiado counts; Mantido, Ausente and Falhou all give false.
  return FazBackup(s_, ArquivoAlvo(base), support::GetCaminho(base)) == ResultadoBackup::Copiado;
}

}  // namespace zyl::run
