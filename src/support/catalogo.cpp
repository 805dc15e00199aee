/*
 * Reads the catalogue of databases, a client-dataset packet file in binary or XML form, into a
 * list of RegistroBase records. CarregaCatalogo reads the file within a size limit and hands the
 * bytes to InterpretaCatalogo, whose Interpreta picks the form by the leading bytes and calls
 * LeBinario or LeXml. Both readers look up the fifteen wanted fields by name in kCampos, whose
 * member pointers say where each value lands. They check the declared type of each wanted field,
 * skip rows that are not current and step over other fields. Every parsing error is raised as
 * Falha and leaves as an ErroCatalogo naming the file.
 */
#include "support/catalogo.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "support/utils.h"

namespace zyl::support {

namespace {

namespace fs = std::filesystem;

// The catalogue lists a handful of databases (a record takes well under a
// kilobyte); a file far larger than this is certainly not one. The limit also
// bounds the memory the reader takes.
constexpr std::uintmax_t kTamanhoMaximo = 4u * 1024 * 1024;

// Internal failure while interpreting the bytes; turned into ErroCatalogo with
// the file name by the public entry points.
struct Falha {
  std::string motivo;
};

// Every parsing failure leaves through here, so a check is one statement after which the input is
// known to have passed it.
[[noreturn]] void Falhar(std::string motivo) { throw Falha{std::move(motivo)}; }

// ---------------------------------------------------------------------------
// The fifteen fields

enum class Tipo { Texto, Logico, Inteiro };

// A field the updater reads: its name in the file, the kind of value, and a RegistroBase member
// pointer for that kind; only the pointer matching tipo is set, the other two stay null.
struct DefCampo {
  const char* nome;
  Tipo tipo;
  std::string RegistroBase::*texto = nullptr;
  bool RegistroBase::*logico = nullptr;
  int32_t RegistroBase::*inteiro = nullptr;
};

const DefCampo kCampos[] = {
    {"Descricao", Tipo::Texto, &RegistroBase::Descricao},
    {"CAMINHO", Tipo::Texto, &RegistroBase::CAMINHO},
    {"Servidor", Tipo::Texto, &RegistroBase::Servidor},
    {"PATH", Tipo::Texto, &RegistroBase::PATH},
    {"PATHEXE", Tipo::Texto, &RegistroBase::PATHEXE},
    {"TIPOCONEXAO", Tipo::Texto, &RegistroBase::TIPOCONEXAO},
    {"ServidorLinux", Tipo::Logico, nullptr, &RegistroBase::ServidorLinux},
    {"ServidorAplicacao", Tipo::Texto, &RegistroBase::ServidorAplicacao},
    {"EMPRESA", Tipo::Inteiro, nullptr, nullptr, &RegistroBase::EMPRESA},
    {"FILIAL", Tipo::Inteiro, nullptr, nullptr, &RegistroBase::FILIAL},
    {"BASEDADOS", Tipo::Texto, &RegistroBase::BASEDADOS},
    {"EDITAEMPRESA", Tipo::Logico, nullptr, &RegistroBase::EDITAEMPRESA},
    {"USAALIAS", Tipo::Logico, nullptr, &RegistroBase::USAALIAS},
    {"FBUSERNAME", Tipo::Texto, &RegistroBase::FBUSERNAME},
    {"FBPASSWORD", Tipo::Texto, &RegistroBase::FBPASSWORD},
};

// Index into kCampos of a field name of the file, or nullptr for other fields.
const DefCampo* AchaCampo(std::string_view nome) {
  // Returns the first entry whose name IguaisSemCaixa accepts; each of the fifteen names appears
  // once in kCampos.
  for (const DefCampo& c : kCampos) {
    if (IguaisSemCaixa(c.nome, nome)) return &c;
  }
  return nullptr;
}

// A name taken from the file, made safe for a message.
std::string NomeLegivel(std::string_view nome, bool win1252) {
  // When win1252 is set the bytes are converted first; control characters become '?' so a name
  // cannot break a message over lines, and names over 60 bytes are cut and end in "...".
  std::string saida = win1252 ? Win1252ParaUtf8(nome) : std::string(nome);
  for (char& c : saida) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  if (saida.size() > 60) saida = saida.substr(0, 60) + "...";
  return saida;
}

// Row status bits of rows that are not current: original version of a changed
// row (0x01), deleted row (0x02), unused slot (0x20).
constexpr uint32_t kLinhaNaoCorrente = 0x01 | 0x02 | 0x20;

// ---------------------------------------------------------------------------
// Binary form

constexpr unsigned char kMagica[4] = {0x96, 0x19, 0xE0, 0xBD};
// Files starting with this signature are recognised only so that Interpreta can give a specific
// message.
constexpr unsigned char kMagicaAntiga[4] = {0xCD, 0xAB, 0x00, 0x00};

// Type codes (low 6 bits of the type word).
enum : unsigned {
  // Codes 1 to 11 are scalar values whose bytes can be stepped over; 12 to 15 are structured and
  // refused by LeDescritor, and 0 or anything above 15 is unknown.
  kTipoInteiro = 1,
  kTipoSemSinal = 2,
  kTipoLogico = 3,
  kTipoReal = 4,
  kTipoBcd = 5,
  kTipoData = 6,
  kTipoHora = 7,
  kTipoDataHora = 8,
  kTipoTexto = 9,
  kTipoTextoLargo = 10,
  kTipoBytes = 11,
  kTipoUltimoSimples = 11,  // 12 ADT, 13 array, 14 nested table, 15 reference
  kTipoUltimoConhecido = 15,
};
// Flags in the same type word: 0x40 means the value is preceded by a length whose width is the
// declared size, 0x80 marks an array.
constexpr unsigned kFlagVariavel = 0x40;
constexpr unsigned kFlagMatriz = 0x80;

// Sequential little-endian reader over the whole file; every read is bounds-checked and a short
// read raises Falha naming what was being read and the offset.
class Leitor {
 public:
  explicit Leitor(std::string_view dados) : d_(dados) {}

  size_t Posicao() const { return pos_; }

  std::string_view Bytes(uint64_t n, const char* oque) {
    // Written as a subtraction so that a huge n cannot wrap pos_ + n; pos_ never exceeds the size,
    // so the difference cannot underflow.
    if (n > d_.size() - pos_) {
      Falhar(std::string("arquivo truncado ou tamanho inválido (") + oque + ", posição " +
             std::to_string(pos_) + ")");
    }
    std::string_view v = d_.substr(pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return v;
  }
  uint64_t Inteiro(size_t n, const char* oque) {
    std::string_view b = Bytes(n, oque);
    uint64_t v = 0;
    // Little-endian: the last byte is the most significant, so bytes 01 02 give 0x0201 = 513.
    // Every call in this file asks for 1, 2 or 4 bytes.
    for (size_t i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[i]);
    return v;
  }
  uint8_t U8(const char* oque) { return static_cast<uint8_t>(Inteiro(1, oque)); }
  uint16_t U16(const char* oque) { return static_cast<uint16_t>(Inteiro(2, oque)); }
  uint32_t U32(const char* oque) { return static_cast<uint32_t>(Inteiro(4, oque)); }

 private:
  std::string_view d_;
  size_t pos_ = 0;
};

// Layout of one field as declared in the packet header: tamanho is the fixed value size or, for a
// variable field, the width of its length prefix.
struct CampoBinario {
  std::string nome;
  unsigned tamanho = 0;
  unsigned codigo = 0;
  bool variavel = false;
  const DefCampo* def = nullptr;  // null for fields the updater does not use
};

// Skips one property (of a field or of the dataset).
void PulaPropriedade(Leitor& l) {
  // A property is a length-prefixed name, a size, a type word and a value laid out like a field's:
  // a counted array, a length-prefixed value, or tamanho fixed bytes.
  const uint8_t tamNome = l.U8("nome de propriedade");
  l.Bytes(tamNome, "nome de propriedade");
  const uint16_t tamanho = l.U16("propriedade");
  const uint16_t tipo = l.U16("propriedade");
  if (tipo & kFlagMatriz) {
    const uint32_t n = l.U32("propriedade");
    // The product is formed in 64 bits, at most (2^32 - 1) * 65535, so it cannot overflow; Bytes
    // then refuses it if it passes the end of the file.
    l.Bytes(static_cast<uint64_t>(n) * tamanho, "valor de propriedade");
  } else if (tipo & kFlagVariavel) {
    if (tamanho != 1 && tamanho != 2 && tamanho != 4) {
      Falhar("propriedade com prefixo de tamanho inválido (" + std::to_string(tamanho) + " bytes)");
    }
    l.Bytes(l.Inteiro(tamanho, "propriedade"), "valor de propriedade");
  } else {
    l.Bytes(tamanho, "valor de propriedade");
  }
}

// Reads one field descriptor (name, size, type word, attributes, properties) and refuses any
// layout this reader could not step over.
CampoBinario LeDescritor(Leitor& l) {
  CampoBinario c;
  const uint8_t tamNome = l.U8("descritor de campo");
  c.nome = std::string(l.Bytes(tamNome, "nome de campo"));
  c.tamanho = l.U16("descritor de campo");
  const uint16_t tipo = l.U16("descritor de campo");
  l.U16("descritor de campo");  // attributes (hidden, read-only, ...): not needed
  const uint16_t nProps = l.U16("descritor de campo");
  for (uint16_t i = 0; i < nProps; ++i) PulaPropriedade(l);

  c.codigo = tipo & 0x3F;
  c.variavel = (tipo & kFlagVariavel) != 0;
  c.def = AchaCampo(c.nome);
  // Built once for the messages below; the raw name comes from the binary header and is treated as
  // Windows-1252.
  const std::string nome = "campo \"" + NomeLegivel(c.nome, true) + "\"";

  // Every field's value has to be stepped over, so the layout of every field
  // must be known, used or not.
  if (c.codigo == 0 || c.codigo > kTipoUltimoConhecido) {
    Falhar(nome + " de tipo desconhecido (código " + std::to_string(c.codigo) + ")");
  }
  // Structured and array fields have nested layouts this reader does not walk, so their presence
  // stops the whole file, even when the field is not used.
  if ((tipo & kFlagMatriz) || c.codigo > kTipoUltimoSimples) {
    Falhar(nome + " de tipo não suportado (código " + std::to_string(c.codigo) +
           ((tipo & kFlagMatriz) ? ", matriz" : "") + ")");
  }
  if (c.variavel && c.tamanho != 1 && c.tamanho != 2 && c.tamanho != 4) {
    Falhar(nome + " com prefixo de tamanho inválido (" + std::to_string(c.tamanho) + " bytes)");
  }

  // A used field must also have the form AtribuiBinario expects: text of code 9, a flag of fixed
  // width 1 to 8, an integer of fixed width 1, 2, 4 or 8.
  if (c.def != nullptr) {
    bool aceito = false;
    switch (c.def->tipo) {
      case Tipo::Texto:
        // Text may be fixed-size or variable; wide text (code 10) is not accepted.
        aceito = c.codigo == kTipoTexto;
        break;
      case Tipo::Logico:
        aceito = c.codigo == kTipoLogico && !c.variavel && c.tamanho >= 1 && c.tamanho <= 8;
        break;
      case Tipo::Inteiro:
        aceito = (c.codigo == kTipoInteiro || c.codigo == kTipoSemSinal) && !c.variavel &&
                 (c.tamanho == 1 || c.tamanho == 2 || c.tamanho == 4 || c.tamanho == 8);
        break;
    }
    if (!aceito) {
      Falhar(nome + " com tipo inesperado (código " + std::to_string(c.codigo) + ", tamanho " +
             std::to_string(c.tamanho) + ")");
    }
  }
  return c;
}

// Stores the raw bytes of one value in the matching member of r; c.def must be non-null, which
// LeBinario checks before calling.
void AtribuiBinario(RegistroBase& r, const CampoBinario& c, std::string_view valor, size_t linha) {
  const DefCampo& def = *c.def;
  switch (def.tipo) {
    case Tipo::Texto: {
      // A fixed-size text is padded with NULs.
      if (!c.variavel) valor = valor.substr(0, valor.find('\0'));
      r.*def.texto = Win1252ParaUtf8(valor);
      break;
    }
    case Tipo::Logico:
      // A flag is true when any of its bytes is non-zero, whatever its width.
      r.*def.logico = valor.find_first_not_of('\0') != std::string_view::npos;
      break;
    case Tipo::Inteiro: {
      uint64_t bruto = 0;
      // Assembled little-endian, the same way as Leitor::Inteiro.
      for (size_t i = valor.size(); i-- > 0;) bruto = (bruto << 8) | static_cast<unsigned char>(valor[i]);
      int64_t v;
      if (c.codigo == kTipoInteiro && valor.size() < 8) {
        const unsigned bits = static_cast<unsigned>(valor.size()) * 8;
        const uint64_t sinal = uint64_t{1} << (bits - 1);
        // Example: a 2-byte value FE FF gives bruto 0xFFFE and sinal 0x8000; (0xFFFE ^ 0x8000) -
        // 0x8000 = 0x7FFE - 0x8000 wraps to -2.
        v = static_cast<int64_t>((bruto ^ sinal) - sinal);  // sign extension
      } else if (c.codigo == kTipoInteiro) {
        // An 8-byte signed value already has its sign in the top bit, which the cast keeps.
        v = static_cast<int64_t>(bruto);
      } else {
        // An unsigned value above INT32_MAX becomes INT64_MAX, so the range check below refuses it
        // instead of a cast turning it negative.
        if (bruto > static_cast<uint64_t>(INT32_MAX)) v = INT64_MAX;
        else v = static_cast<int64_t>(bruto);
      }
      // Every integer member is int32_t, so a wider field must still hold a fitting value: an
      // 8-byte field holding 5000000000 stops the file.
      if (v < INT32_MIN || v > INT32_MAX) {
        Falhar("linha " + std::to_string(linha) + ": valor do campo \"" + def.nome +
               "\" fora da faixa de um inteiro de 32 bits");
      }
      r.*def.inteiro = static_cast<int32_t>(v);
      break;
    }
  }
}

// The packet is a header, then field descriptors, then dataset properties, then nLinhas rows.
// Every descriptor is read, even for fields the updater ignores, because their values must be
// stepped over.
std::vector<RegistroBase> LeBinario(std::string_view dados) {
  Leitor l(dados);
  l.Bytes(4, "cabeçalho");  // magic, checked by the caller
  l.U32("cabeçalho");       // version
  l.U32("cabeçalho");       // header size as the writer saw it
  // nCampos counts all fields, used or not, and sizes the null map of every row.
  const uint16_t nCampos = l.U16("cabeçalho");
  const uint32_t nLinhas = l.U32("cabeçalho");
  l.U32("cabeçalho");  // packet flags
  l.U16("cabeçalho");  // metadata size / data offset

  std::vector<CampoBinario> campos;
  for (uint16_t i = 0; i < nCampos; ++i) campos.push_back(LeDescritor(l));
  const uint16_t nPropsDataset = l.U16("propriedades do conjunto de dados");
  for (uint16_t i = 0; i < nPropsDataset; ++i) PulaPropriedade(l);

  std::vector<RegistroBase> registros;
  // Two bits per field, four fields per byte, rounded up: 15 fields need (15 + 3) / 4 = 4 bytes.
  const size_t tamMapa = (static_cast<size_t>(nCampos) + 3) / 4;
  for (uint32_t n = 1; n <= nLinhas; ++n) {
    const uint8_t estado = l.U8("estado da linha");
    const std::string_view mapa = l.Bytes(tamMapa, "mapa de nulos da linha");
    // Original versions of changed rows, deleted rows and unused slots are read past but never
    // returned.
    const bool corrente = (estado & kLinhaNaoCorrente) == 0;
    RegistroBase reg;
    for (size_t i = 0; i < campos.size(); ++i) {
      const CampoBinario& c = campos[i];
      // Field i uses two bits of byte i / 4 starting at bit (i % 4) * 2: field 5 reads bits 2 and
      // 3 of byte 1. A 0 means a value follows.
      const unsigned marca = (static_cast<unsigned char>(mapa[i / 4]) >> ((i % 4) * 2)) & 0x03;
      if (marca == 1) continue;  // NULL: no value stored
      if (marca != 0) {
        // 2 = "not changed" (the value lives in another version of the row),
        // 3 = undefined. Harmless in a row that is skipped anyway.
        if (!corrente) continue;
        Falhar("linha " + std::to_string(n) + ", campo \"" + NomeLegivel(c.nome, true) + "\": " +
               (marca == 2 ? "valor marcado como não alterado numa linha corrente "
                             "(alterações pendentes no catálogo)"
                           : "marca de estado de campo inválida (3)"));
      }
      // A variable value carries its own length, read in the width the descriptor gave; a fixed
      // value takes exactly tamanho bytes.
      const uint64_t tamanho = c.variavel ? l.Inteiro(c.tamanho, "tamanho de valor") : c.tamanho;
      const std::string_view valor = l.Bytes(tamanho, "valor de campo");
      // Bytes are consumed for every non-null field so the reader stays aligned, but only wanted
      // fields of current rows are stored; a NULL or unused field leaves the member as a
      // default-constructed RegistroBase has it.
      if (corrente && c.def != nullptr) AtribuiBinario(reg, c, valor, n);
    }
    if (corrente) registros.push_back(std::move(reg));
  }
  return registros;
}

// ---------------------------------------------------------------------------
// XML form

struct NoXml {
  // Element tree built by the scanner: name, attributes in file order and child elements; text
  // content is not kept.
  std::string nome;
  std::vector<std::pair<std::string, std::string>> atributos;
  std::vector<NoXml> filhos;

  // Looks up by name with IguaisSemCaixa and returns the first match, or nullptr when there is
  // none.
  const std::string* Atributo(std::string_view n) const {
    for (const auto& [k, v] : atributos) {
      if (IguaisSemCaixa(k, n)) return &v;
    }
    return nullptr;
  }
  const NoXml* Filho(std::string_view n) const {
    for (const NoXml& f : filhos) {
      if (IguaisSemCaixa(f.nome, n)) return &f;
    }
    return nullptr;
  }
};

bool EspacoXml(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool InicioNome(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Bytes from 0x80 up are accepted so names with non-ASCII letters pass without decoding UTF-8
  // here.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || b >= 0x80;
}

bool ParteNome(char c) { return InicioNome(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The Char production of XML 1.0: surrogates, 0xFFFE, 0xFFFF and the controls other than tab, LF
// and CR are excluded.
bool CaractereXmlValido(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// A small XML scanner: elements, attributes, text (ignored), comments, CDATA
// (ignored), processing instructions (ignored). No DTDs, no external entities.
class ScannerXml {
 public:
  // Holds a view of the text, which must outlive the scanner; the position only moves forward.
  explicit ScannerXml(std::string_view texto) : s_(texto) {}

  // The document must be an optional prolog, exactly one root element, and after it only white
  // space, comments or processing instructions.
  NoXml Documento() {
    Prologo();
    if (pos_ >= s_.size() || s_[pos_] != '<') Falhar(Onde("elemento raiz esperado"));
    NoXml raiz = Elemento(0);
    Prologo();
    if (pos_ < s_.size()) Falhar(Onde("conteúdo após o elemento raiz"));
    return raiz;
  }

 private:
  // Bounds the recursion of Elemento so that deeply nested input fails with a message instead of
  // exhausting the stack.
  static constexpr int kProfundidadeMaxima = 64;

  std::string Onde(const std::string& oque) const {
    size_t linha = 1;
    // Counts the newlines before the current position, so the reported line starts at 1.
    for (size_t i = 0; i < pos_ && i < s_.size(); ++i) linha += s_[i] == '\n';
    return "XML inválido na linha " + std::to_string(linha) + ": " + oque;
  }
  bool Comeca(std::string_view p) const { return s_.substr(pos_, p.size()) == p; }
  void PulaEspacos() {
    while (pos_ < s_.size() && EspacoXml(s_[pos_])) ++pos_;
  }
  void PulaAte(std::string_view fim, const char* oque) {
    const size_t p = s_.find(fim, pos_);
    if (p == std::string_view::npos) Falhar(Onde(std::string(oque) + " não terminado"));
    pos_ = p + fim.size();
  }
  // Whitespace, comments and processing instructions outside the root.
  void Prologo() {
    for (;;) {
      PulaEspacos();
      if (Comeca("<!--")) {
        PulaAte("-->", "comentário");
      } else if (Comeca("<?")) {
        PulaAte("?>", "instrução de processamento");
      } else if (Comeca("<!")) {
        // Any other <! here is a document type declaration, refused so that no entity declaration
        // is ever processed.
        Falhar(Onde("declaração de tipo de documento não suportada"));
      } else {
        return;
      }
    }
  }
  std::string Nome() {
    if (pos_ >= s_.size() || !InicioNome(s_[pos_])) Falhar(Onde("nome esperado"));
    const size_t ini = pos_;
    while (pos_ < s_.size() && ParteNome(s_[pos_])) ++pos_;
    return std::string(s_.substr(ini, pos_ - ini));
  }
  // Decodes the reference at pos_ (just after '&') and appends it.
  void Referencia(std::string& destino) {
    const size_t fim = s_.find(';', pos_);
    // A reference is at most 12 characters before ';', enough for the five names and for any
    // numeric reference such as #x10FFFF.
    if (fim == std::string_view::npos || fim - pos_ > 12) Falhar(Onde("referência de entidade malformada"));
    const std::string_view ref = s_.substr(pos_, fim - pos_);
    pos_ = fim + 1;
    if (ref == "amp") destino += '&';
    else if (ref == "lt") destino += '<';
    else if (ref == "gt") destino += '>';
    else if (ref == "quot") destino += '"';
    else if (ref == "apos") destino += '\'';
    else if (ref.size() >= 2 && ref[0] == '#') {
      // Only a lowercase 'x' marks hexadecimal; "&#X41;" is refused because 'X' is then read as a
      // decimal digit and fails.
      const bool hexa = ref[1] == 'x';
      const std::string_view digitos = ref.substr(hexa ? 2 : 1);
      if (digitos.empty()) Falhar(Onde("referência de caractere vazia"));
      char32_t cp = 0;
      for (char c : digitos) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (hexa && c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (hexa && c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else Falhar(Onde("referência de caractere malformada"));
        cp = cp * (hexa ? 16 : 10) + static_cast<char32_t>(v);
        // Checked after each digit, so the value never exceeds 0x10FFFF * 16 + 15 and cannot
        // overflow char32_t.
        if (cp > 0x10FFFF) Falhar(Onde("referência de caractere fora da faixa"));
      }
      if (!CaractereXmlValido(cp)) Falhar(Onde("referência a caractere proibido"));
      AcrescentaUtf8(destino, cp);
    } else {
      Falhar(Onde("entidade desconhecida &" + NomeLegivel(ref, false) + ";"));
    }
  }
  // Reads a quoted value up to the matching quote, decoding references and normalising white
  // space; the other kind of quote may appear inside.
  std::string ValorAtributo() {
    if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) Falhar(Onde("valor de atributo sem aspas"));
    const char aspa = s_[pos_++];
    std::string valor;
    for (;;) {
      if (pos_ >= s_.size()) Falhar(Onde("valor de atributo não terminado"));
      const char c = s_[pos_];
      if (c == aspa) {
        ++pos_;
        return valor;
      }
      if (c == '<') Falhar(Onde("caractere '<' em valor de atributo"));
      if (c == '&') {
        ++pos_;
        Referencia(valor);
        continue;
      }
      // Attribute-value normalisation: literal line ends and tabs become
      // blanks (a CR LF pair becomes one blank).
      if (c == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
      // Characters that come from references are appended by Referencia and escape this
      // normalisation, so "&#10;" stays a line feed.
      valor += EspacoXml(c) ? ' ' : c;
      ++pos_;
    }
  }
  // Called with pos_ on '<'; returns with pos_ just past the matching end tag or past '/>'.
  NoXml Elemento(int profundidade) {
    if (profundidade > kProfundidadeMaxima) Falhar(Onde("elementos aninhados demais"));
    ++pos_;  // '<'
    NoXml no;
    no.nome = Nome();
    for (;;) {
      const size_t antes = pos_;
      PulaEspacos();
      if (pos_ >= s_.size()) Falhar(Onde("marca <" + no.nome + "> não terminada"));
      if (Comeca("/>")) {
        pos_ += 2;
        return no;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      // No white space was skipped since the element name or the previous value, so a value
      // followed directly by another attribute name is refused.
      if (pos_ == antes) Falhar(Onde("espaço esperado antes do atributo"));
      std::string nome = Nome();
      PulaEspacos();
      if (pos_ >= s_.size() || s_[pos_] != '=') Falhar(Onde("'=' esperado após o atributo " + nome));
      ++pos_;
      PulaEspacos();
      std::string valor = ValorAtributo();
      for (const auto& a : no.atributos) {
        if (a.first == nome) Falhar(Onde("atributo repetido " + nome));
      }
      no.atributos.emplace_back(std::move(nome), std::move(valor));
    }
    // Content.
    std::string lixo;
    // Child elements are kept; other text is stepped over one character at a time, and only markup
    // and references in it are checked.
    for (;;) {
      if (pos_ >= s_.size()) Falhar(Onde("elemento <" + no.nome + "> não fechado"));
      if (Comeca("</")) {
        pos_ += 2;
        const std::string fim = Nome();
        PulaEspacos();
        if (pos_ >= s_.size() || s_[pos_] != '>') Falhar(Onde("marca de fechamento malformada"));
        ++pos_;
        if (fim != no.nome) Falhar(Onde("</" + fim + "> não fecha <" + no.nome + ">"));
        return no;
      }
      if (Comeca("<!--")) {
        PulaAte("-->", "comentário");
      } else if (Comeca("<![CDATA[")) {
        PulaAte("]]>", "seção CDATA");
      } else if (Comeca("<?")) {
        PulaAte("?>", "instrução de processamento");
      } else if (Comeca("<!")) {
        Falhar(Onde("declaração inesperada"));
      } else if (s_[pos_] == '<') {
        // Recurses one level deeper, which counts against kProfundidadeMaxima.
        no.filhos.push_back(Elemento(profundidade + 1));
      } else if (s_[pos_] == '&') {
        ++pos_;
        lixo.clear();
        Referencia(lixo);  // text is not used, but must be well formed
      } else {
        ++pos_;
      }
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// Reads the pseudo-attribute `nome` of an XML declaration.
std::optional<std::string> PseudoAtributo(std::string_view decl, std::string_view nome) {
  // Looks at each occurrence of nome and takes it only when white space precedes it and '='
  // follows after optional spaces, so "xencoding" is skipped. For the declaration text
  // version="1.0" encoding='UTF-8' it returns UTF-8; a missing or unclosed quote gives nullopt.
  size_t p = 0;
  while ((p = decl.find(nome, p)) != std::string_view::npos) {
    size_t q = p + nome.size();
    // decl starts with the white space after "<?xml", so even the first pseudo-attribute has p >
    // 0.
    const bool inicioOk = p > 0 && EspacoXml(decl[p - 1]);
    while (q < decl.size() && EspacoXml(decl[q])) ++q;
    if (inicioOk && q < decl.size() && decl[q] == '=') {
      ++q;
      while (q < decl.size() && EspacoXml(decl[q])) ++q;
      if (q >= decl.size() || (decl[q] != '"' && decl[q] != '\'')) return std::nullopt;
      const size_t fim = decl.find(decl[q], q + 1);
      if (fim == std::string_view::npos) return std::nullopt;
      return std::string(decl.substr(q + 1, fim - q - 1));
    }
    p += nome.size();
  }
  return std::nullopt;
}

// Turns the raw file into UTF-8 text, following the BOM and the declared
// encoding. Without a declaration the text is UTF-8 when it is valid UTF-8,
// else Windows-1252 (the client-dataset library writes the 8-bit texts as
// they are into files that declare no encoding).
std::string TextoXmlUtf8(std::string_view bruto) {
  bool bom = false;
  // A UTF-8 byte order mark is removed and remembered; it later rules out a declared Latin
  // encoding.
  if (bruto.substr(0, 3) == "\xEF\xBB\xBF") {
    bom = true;
    bruto.remove_prefix(3);
  }
  size_t i = 0;
  while (i < bruto.size() && EspacoXml(bruto[i])) ++i;
  std::optional<std::string> codificacao;
  // Only "<?xml" followed by white space is a declaration; "<?xml-stylesheet" is not.
  if (bruto.substr(i, 5) == "<?xml" && i + 5 < bruto.size() && EspacoXml(bruto[i + 5])) {
    const size_t fim = bruto.find("?>", i);
    if (fim == std::string_view::npos) Falhar("XML inválido: declaração <?xml não terminada");
    codificacao = PseudoAtributo(bruto.substr(i + 5, fim - i - 5), "encoding");
  }
  bool win1252;
  if (!codificacao) {
    // Without a declaration, a byte order mark means UTF-8; otherwise text that is not valid UTF-8
    // is read as Windows-1252.
    win1252 = !bom && !Utf8Valido(bruto);
  } else if (IguaisSemCaixa(*codificacao, "UTF-8") || IguaisSemCaixa(*codificacao, "UTF8")) {
    win1252 = false;
  } else if (IguaisSemCaixa(*codificacao, "ISO-8859-1") || IguaisSemCaixa(*codificacao, "ISO8859-1") ||
             IguaisSemCaixa(*codificacao, "Latin1") || IguaisSemCaixa(*codificacao, "windows-1252") ||
             IguaisSemCaixa(*codificacao, "cp1252")) {
    if (bom) Falhar("XML inválido: marca UTF-8 no início, mas codificação declarada " + *codificacao);
    win1252 = true;
  } else {
    Falhar("codificação XML não suportada: " + NomeLegivel(*codificacao, false));
  }
  // A text that is declared or assumed UTF-8 must actually be valid UTF-8.
  if (!win1252 && !Utf8Valido(bruto)) Falhar("XML inválido: o texto não é UTF-8 válido");
  std::string texto = win1252 ? Win1252ParaUtf8(bruto) : std::string(bruto);
  // Controls other than tab, CR and LF are refused before scanning, NUL bytes included.
  for (char c : texto) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
      Falhar("XML inválido: caractere de controle no texto");
    }
  }
  return texto;
}

// A wanted field of the XML metadata: the attribute name its values use in the rows, its declared
// fieldtype and its kCampos entry.
struct CampoXml {
  std::string nome;
  std::string tipo;
  const DefCampo* def = nullptr;
};

// Accepts plain decimal digits only, with a sign only when comSinal, no blanks and at most 19
// digits; "+5" read unsigned gives nullopt.
std::optional<int64_t> InteiroDecimal(std::string_view v, bool comSinal) {
  bool negativo = false;
  if (!v.empty() && (v[0] == '-' || v[0] == '+') && comSinal) {
    negativo = v[0] == '-';
    v.remove_prefix(1);
  }
  if (v.empty() || v.size() > 19) return std::nullopt;
  int64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    // Stopping past 2^40 keeps n * 10 far from int64 overflow; callers refuse anything outside 32
    // bits anyway.
    if (n > int64_t{1} << 40) return std::nullopt;  // far beyond any accepted value
  }
  return negativo ? -n : n;
}

// Converts one attribute value by the kind in c.def: text as it is, flags only from TRUE or FALSE,
// integers with the sign rule of the declared fieldtype.
void AtribuiXml(RegistroBase& r, const CampoXml& c, const std::string& valor, size_t linha) {
  const DefCampo& def = *c.def;
  const std::string onde = "linha " + std::to_string(linha) + ", campo \"" + def.nome + "\": ";
  switch (def.tipo) {
    case Tipo::Texto:
      r.*def.texto = valor;
      break;
    case Tipo::Logico:
      if (IguaisSemCaixa(valor, "TRUE")) r.*def.logico = true;
      else if (IguaisSemCaixa(valor, "FALSE")) r.*def.logico = false;
      else Falhar(onde + "valor lógico inválido \"" + NomeLegivel(valor, false) + "\"");
      break;
    case Tipo::Inteiro: {
      // Fieldtypes starting with 'i' (i1 to i8) are signed and "ui..." are unsigned; c.tipo is
      // never empty here, because LeXml accepted it.
      const bool comSinal = c.tipo[0] == 'i' || c.tipo[0] == 'I';
      const auto n = InteiroDecimal(Trim(valor), comSinal);
      if (!n) Falhar(onde + "valor inteiro inválido \"" + NomeLegivel(valor, false) + "\"");
      if (*n < INT32_MIN || *n > INT32_MAX) Falhar(onde + "valor fora da faixa de um inteiro de 32 bits");
      r.*def.inteiro = static_cast<int32_t>(*n);
      break;
    }
  }
}

// Expects a DATAPACKET root with METADATA/FIELDS and ROWDATA; each ROW carries its values as
// attributes named after the fields.
std::vector<RegistroBase> LeXml(std::string_view bruto) {
  const std::string texto = TextoXmlUtf8(bruto);
  const NoXml raiz = ScannerXml(texto).Documento();
  if (!IguaisSemCaixa(raiz.nome, "DATAPACKET")) {
    Falhar("o elemento raiz é <" + NomeLegivel(raiz.nome, false) + ">, não <DATAPACKET>");
  }
  const NoXml* metadata = raiz.Filho("METADATA");
  const NoXml* fields = metadata != nullptr ? metadata->Filho("FIELDS") : nullptr;
  if (fields == nullptr) Falhar("pacote XML sem a lista de campos (METADATA/FIELDS)");
  const NoXml* rowdata = raiz.Filho("ROWDATA");
  if (rowdata == nullptr) Falhar("pacote XML sem os dados (ROWDATA)");

  std::vector<CampoXml> campos;
  for (const NoXml& f : fields->filhos) {
    if (!IguaisSemCaixa(f.nome, "FIELD")) continue;
    CampoXml c;
    const std::string* nome = f.Atributo("attrname");
    if (nome == nullptr) Falhar("campo sem o atributo attrname na lista de campos");
    c.nome = *nome;
    c.def = AchaCampo(c.nome);
    // Fields the updater does not use are dropped before any type check, so their declared types
    // never matter.
    if (c.def == nullptr) continue;
    for (const CampoXml& outro : campos) {
      // Two names that find the same kCampos entry count as a repeat.
      if (outro.def == c.def) Falhar("campo \"" + NomeLegivel(c.nome, false) + "\" declarado duas vezes");
    }
    const std::string* tipo = f.Atributo("fieldtype");
    c.tipo = tipo != nullptr ? *tipo : std::string();
    bool aceito = false;
    switch (c.def->tipo) {
      case Tipo::Texto:
        aceito = c.tipo == "string" || c.tipo == "string.uni";
        break;
      case Tipo::Logico:
        aceito = c.tipo == "boolean";
        break;
      case Tipo::Inteiro:
        for (const char* t : {"i1", "i2", "i4", "i8", "ui1", "ui2", "ui4", "ui8"}) aceito = aceito || c.tipo == t;
        break;
    }
    if (!aceito) {
      Falhar("campo \"" + NomeLegivel(c.nome, false) + "\" com tipo inesperado \"" +
             NomeLegivel(c.tipo, false) + "\"");
    }
    campos.push_back(std::move(c));
  }

  std::vector<RegistroBase> registros;
  size_t n = 0;
  for (const NoXml& row : rowdata->filhos) {
    if (!IguaisSemCaixa(row.nome, "ROW")) continue;
    // n counts every ROW element, skipped or not, so messages give the row's position in the file.
    ++n;
    if (const std::string* estado = row.Atributo("RowState")) {
      const auto v = InteiroDecimal(Trim(*estado), false);
      if (!v) Falhar("linha " + std::to_string(n) + ": RowState inválido");
      // RowState uses the same bits as the binary row status; a row marked as an original version,
      // deleted or unused is dropped.
      if (static_cast<uint64_t>(*v) & kLinhaNaoCorrente) continue;
    }
    RegistroBase reg;
    for (const CampoXml& c : campos) {
      // An absent attribute means NULL and leaves the member as a default-constructed RegistroBase
      // has it.
      if (const std::string* valor = row.Atributo(c.nome)) AtribuiXml(reg, c, *valor, n);
    }
    registros.push_back(std::move(reg));
  }
  return registros;
}

// Any file whose first non-blank character after an optional UTF-8 byte order mark is '<' is
// treated as XML; LeXml does the detailed checks.
bool PareceXml(std::string_view dados) {
  if (dados.substr(0, 3) == "\xEF\xBB\xBF") dados.remove_prefix(3);
  size_t i = 0;
  while (i < dados.size() && EspacoXml(dados[i])) ++i;
  return i < dados.size() && dados[i] == '<';
}

// Up to four leading bytes in hex, separated by blanks, for the unknown-signature message.
std::string Prefixo(std::string_view dados) {
  std::string s;
  for (size_t i = 0; i < 4 && i < dados.size(); ++i) {
    if (i) s += ' ';
    s += BytesParaHex(dados.substr(i, 1));
  }
  return s;
}

// The tests run in this order: binary signature, old binary signature, UTF-16 byte order marks,
// XML start, then a short file that is a prefix of the binary signature; anything else is an
// unknown signature.
std::vector<RegistroBase> Interpreta(std::string_view dados) {
  if (dados.empty()) Falhar("o arquivo está vazio");
  if (dados.size() >= 4 && std::memcmp(dados.data(), kMagica, 4) == 0) return LeBinario(dados);
  if (dados.size() >= 4 && std::memcmp(dados.data(), kMagicaAntiga, 4) == 0) {
    Falhar("formato binário antigo (assinatura CD AB 00 00) não suportado");
  }
  if (dados.substr(0, 2) == "\xFF\xFE" || dados.substr(0, 2) == "\xFE\xFF") {
    Falhar("XML em UTF-16 não suportado");
  }
  if (PareceXml(dados)) return LeXml(dados);
  // A file of 1 to 3 bytes that matches the start of kMagica is reported as a cut binary header
  // rather than an unknown format.
  if (dados.size() < 4 && std::string_view("\x96\x19\xE0\xBD", 4).substr(0, dados.size()) == dados) {
    Falhar("arquivo truncado (cabeçalho)");
  }
  Falhar("assinatura desconhecida (" + Prefixo(dados) + ")");
}

std::string MensagemFormato(const std::string& nomeArquivo, const std::string& motivo) {
  return "O catálogo de bases " + nomeArquivo + " está corrompido ou num formato não reconhecido: " + motivo;
}

}  // namespace

// Entry point for bytes already in memory; nomeArquivo is used only in the messages.
std::vector<RegistroBase> InterpretaCatalogo(std::string_view dados, const std::string& nomeArquivo) {
  try {
    std::vector<RegistroBase> registros = Interpreta(dados);
    // The scrambled password is bytes in the application's code page: it is
    // decoded byte by byte, not shown, so it goes back to those bytes.
    for (auto& r : registros) r.FBPASSWORD = Utf8ParaWin1252(r.FBPASSWORD);
    return registros;
  } catch (const Falha& f) {
    throw ErroCatalogo(MensagemFormato(nomeArquivo, f.motivo));
  } catch (const std::bad_alloc&) {
    throw ErroCatalogo(MensagemFormato(nomeArquivo, "memória insuficiente"));
  }
}

std::vector<RegistroBase> CarregaCatalogo(const std::string& caminho) {
  std::string dados, motivo;
  // LeArquivoLimitado tells absence, read error or success apart, and kTamanhoMaximo caps how much
  // it reads.
  switch (LeArquivoLimitado(caminho, kTamanhoMaximo, dados, motivo)) {
    case Leitura::Ausente:
      throw ErroCatalogo("Catálogo de bases não encontrado: " + caminho);
    case Leitura::Erro:
      throw ErroCatalogo("Não foi possível ler o catálogo de bases " + caminho + ": " + motivo);
    case Leitura::Lido:
      break;
  }
  return InterpretaCatalogo(dados, caminho);
}

}  // namespace zyl::support
