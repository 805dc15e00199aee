#pragma once
// The base catalogue ZYLBASE.CDS: the list of configured databases that the
// business application keeps in a client-dataset file. The updater only reads
// it. Both forms of the file are understood: the binary data packet and the
// XML data packet; they are told apart by their first bytes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zyl::support {

// One configured database. Texts are UTF-8 (the file's 8-bit texts are
// Windows-1252). A field the file lacks, or holds as NULL, is empty/0/false.
struct RegistroBase {
  std::string Descricao;
  std::string CAMINHO;    // directory of the database on the server
  std::string Servidor;
  std::string PATH;
  std::string PATHEXE;
  std::string TIPOCONEXAO;
  bool ServidorLinux = false;
  std::string ServidorAplicacao;
  int32_t EMPRESA = 0;
  int32_t FILIAL = 0;
  std::string BASEDADOS;  // file name of the database inside CAMINHO
  bool EDITAEMPRESA = false;
  bool USAALIAS = false;
  std::string FBUSERNAME;
  std::string FBPASSWORD;  // stored (scrambled) form, see CriptBin; Windows-1252 bytes, not converted

  bool operator==(const RegistroBase&) const = default;
};

// Raised when the catalogue cannot be loaded; the message (Portuguese) names
// the file and says what is wrong with it.
class ErroCatalogo : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loads the current rows of the catalogue file at `caminho`, in file order.
// Field names match without regard to case and may come in any order; fields
// other than the fifteen of RegistroBase are skipped. Rows that are not current
// (original or deleted versions kept in an unmerged change log) are left out.
// Throws ErroCatalogo when the file is missing, unreadable, truncated or not
// in a form this reader understands.
std::vector<RegistroBase> CarregaCatalogo(const std::string& caminho);

// The same, for the file's bytes already in memory; `nomeArquivo` is used in
// error messages only.
std::vector<RegistroBase> InterpretaCatalogo(std::string_view dados, const std::string& nomeArquivo);

}  // namespace zyl::support
