#pragma once
// Writer of client-dataset files (binary and XML data packets) for tests of
// the base catalogue reader. Two levels: a generic table of fields and rows
// that can also describe odd files (unknown type codes, "not changed" values,
// row states), and the catalogue built from RegistroBase records with options
// that change the field order, name case, NULLs, extra fields and row states.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/catalogo.h"

namespace zyl::testsupport {

enum class TipoCds {
  Texto,       // varying 8-bit string with a WIDTH property
  TextoFixo,   // fixed 8-bit string of `largura` bytes, NUL padded
  Inteiro,     // signed 32-bit integer
  Logico,      // Boolean, 2 bytes
  Real,        // IEEE double
  Data,        // day number, 4 bytes
  Bytes,       // varying bytes (4-byte length), SUBTYPE Binary
};

struct CampoCds {
  std::string nome;  // UTF-8; written in Windows-1252 in the binary form
  TipoCds tipo = TipoCds::Texto;
  int largura = 30;  // WIDTH of texts (a width >= 255 gives a 2-byte prefix)
  // Binary form only: replace the type word / size of the descriptor.
  std::optional<uint16_t> palavraTipo;
  std::optional<uint16_t> tamanho;
  // XML form only: replace the fieldtype attribute.
  std::optional<std::string> tipoXml;

  static CampoCds De(std::string nome, TipoCds tipo, int largura = 30) {
    CampoCds c;
    c.nome = std::move(nome);
    c.tipo = tipo;
    c.largura = largura;
    return c;
  }
};

struct ValorCds {
  enum class Estado { Valor, Nulo, NaoAlterado };
  Estado estado = Estado::Nulo;
  std::string texto;  // Texto/TextoFixo: UTF-8 text; Bytes: raw bytes
  int64_t inteiro = 0;  // Inteiro, Data
  bool logico = false;
  double real = 0;

  static ValorCds Txt(std::string t) {
    ValorCds v;
    v.estado = Estado::Valor;
    v.texto = std::move(t);
    return v;
  }
  static ValorCds Int(int64_t n) {
    ValorCds v;
    v.estado = Estado::Valor;
    v.inteiro = n;
    return v;
  }
  static ValorCds Bool(bool b) {
    ValorCds v;
    v.estado = Estado::Valor;
    v.logico = b;
    return v;
  }
  static ValorCds Nulo() { return {}; }
  static ValorCds NaoAlterado() {
    ValorCds v;
    v.estado = Estado::NaoAlterado;
    return v;
  }
};

struct LinhaCds {
  uint8_t estado = 0;  // row status byte / RowState
  std::vector<ValorCds> valores;  // one per field
};

struct TabelaCds {
  std::vector<CampoCds> campos;
  std::vector<LinhaCds> linhas;
};

struct OpcoesXml {
  // Declared encoding: "UTF-8", "ISO-8859-1", "windows-1252" (the document is
  // then written in Windows-1252) or "" (no encoding declared).
  std::string codificacao = "UTF-8";
  bool semDeclaracaoAnsi = false;  // with codificacao "": write the text in Windows-1252
  bool bom = false;                // UTF-8 byte order mark first
  bool aspasSimples = false;       // attribute values between single quotes
  bool referenciasNumericas = false;  // non-ASCII characters written as &#NNN;
};

std::string EscreveBinario(const TabelaCds& tabela);
std::string EscreveXml(const TabelaCds& tabela, const OpcoesXml& opcoes = {});

struct OpcoesCatalogo {
  bool nomesMaiusculos = false;  // field names all upper case
  bool nomesMinusculos = false;  // field names all lower case
  bool ordemInversa = false;     // the fifteen fields in reverse order
  bool camposExtras = false;     // unknown fields of several types before, between and after
  std::vector<std::string> camposNulos;     // written as NULL in every row
  std::vector<std::string> camposOmitidos;  // not in the file at all
  std::vector<uint8_t> estadosLinha;        // status of each record's row (0 when absent)
};

TabelaCds TabelaCatalogo(const std::vector<support::RegistroBase>& registros,
                         const OpcoesCatalogo& opcoes = {});
std::string EscreveCatalogoBinario(const std::vector<support::RegistroBase>& registros,
                                   const OpcoesCatalogo& opcoes = {});
std::string EscreveCatalogoXml(const std::vector<support::RegistroBase>& registros,
                               const OpcoesCatalogo& opcoes = {}, const OpcoesXml& xml = {});

// A fresh directory under the system temporary directory, removed with its
// contents on destruction.
class DiretorioTemporario {
 public:
  DiretorioTemporario();
  ~DiretorioTemporario();
  DiretorioTemporario(const DiretorioTemporario&) = delete;
  DiretorioTemporario& operator=(const DiretorioTemporario&) = delete;
  const std::string& Caminho() const { return caminho_; }
  std::string Arquivo(const std::string& nome) const { return caminho_ + "/" + nome; }

 private:
  std::string caminho_;
};

// Reads a whole file ("" when it cannot be read).
std::string LeArquivo(const std::string& caminho);

// Writes bytes to a file (throws std::runtime_error on failure).
void GravaArquivo(const std::string& caminho, const std::string& bytes);

// Two sample records with accents, NUL-free scrambled passwords, etc.
std::vector<support::RegistroBase> RegistrosExemplo();

}  // namespace zyl::testsupport
