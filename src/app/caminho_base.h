#pragma once
// Server and directory of a database file chosen by hand in the file dialog.
#include <string>

namespace zyl::app {

struct BaseEscolhida {
  std::string servidor;  // "localhost" for a file of this machine
  std::string caminho;   // directory on the server, with its trailing separator
};

// A name holding two backslashes in a row is a network path
// (\\SERVER\SHARE\DIR\FILE): the server is the text after the first pair of
// backslashes up to the next one, and the share named after a drive letter
// becomes that drive on the server (\\SRV\D\BASES\X.FDB -> SRV, D:\BASES\).
// Any other name is a file of this machine: "localhost" and its directory.
// The file name itself is dropped: the typed base always means ZYL.GDB in
// that directory.
BaseEscolhida SeparaCaminhoBase(const std::string& arquivo);

}  // namespace zyl::app
