#pragma once
// The output files of a run (the update log, the difference script): the
// checks made before anything is changed, and the safe writing of their
// lines. Shared by every front end that runs an update or a synchronisation.
#include <string>
#include <vector>

namespace zyl::run {

// Whether the file at `caminho` begins with the header page of a Firebird
// (or InterBase) database: page type 1, a valid page size and a known on-disk
// structure version. Decided by the content, never by the name. False for a
// file that cannot be read or is too short.
bool EhBaseFirebird(const std::string& caminho);

// The file-system path of a database named in a connection string, when it
// is on this machine: the string itself for a plain path, the path part of
// "localhost:path" (or "127.0.0.1:", "::1"/"[::1]:", the host's own name),
// nothing ("") for another server.
std::string CaminhoLocalDaBase(const std::string& database);

// Checks, before anything is changed, that `caminho` can take an output file
// of the run (`papel` names it in the messages: "log", "script"):
//  - the path is not empty and does not name a directory;
//  - its directory exists and a new file can be created there;
//  - an existing file is a regular file that may be written;
//  - it is none of `bases` (the connection strings of the run's databases)
//    and no other existing Firebird database (told by its header);
//  - it is none of `outros` (the run's other output files).
// Throws std::runtime_error with a message in Portuguese that names the file
// and, for a system failure, gives the system's reason.
void ConfereArquivoSaida(const std::string& caminho, const std::string& papel, const std::vector<std::string>& bases,
                         const std::vector<std::string>& outros = {});

// Writes `conteudo` to `caminho` so that a failure never leaves a half
// written file in its place: a new file beside it (a name of its own, so no
// other file is touched), flushed to disk, then renamed over the old one.
// Refuses to replace anything but a regular file, and a Firebird database.
// Throws std::runtime_error with the system's reason (a full disk says so).
void GravaArquivo(const std::string& caminho, const std::string& conteudo);

}  // namespace zyl::run
