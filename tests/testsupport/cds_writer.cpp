/*
 * Builds test fixture files for a table of typed fields and rows, written either as a
 * little-endian binary packet or as an XML DATAPACKET document. A TabelaCds is the shared model.
 * TabelaCatalogo turns RegistroBase records into one, with options to omit, rename, reorder, null
 * out or interleave extra fields, and EscreveBinario or EscreveXml then serialises it. Layout
 * overrides, a fieldtype override and encoding options let a test vary the output. A temporary
 * directory, file read/write helpers and two sample records complete the fixtures.
 */
#include "testsupport/cds_writer.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/utils.h"

namespace zyl::testsupport {

using support::RegistroBase;

namespace {

// Appends the low n bytes of v, least significant first; Le(s, 0x1234, 2) appends 0x34 then 0x12,
// and any bytes above n are dropped.
void Le(std::string& s, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Type word and byte size written for a field in the binary metadata; for variable text the size
// is the width of the length prefix, not of the data.
struct Layout {
  uint16_t palavra;
  uint16_t tamanho;
};

Layout LayoutDe(const CampoCds& c) {
  Layout l{};
  switch (c.tipo) {
    case TipoCds::Texto:
      // Text wider than 254 gets a 2-byte length prefix, so width 300 gives size 2 and width 100
      // gives size 1; each row's prefix uses this same size.
      l = {static_cast<uint16_t>(9 | 0x40), static_cast<uint16_t>(c.largura < 255 ? 1 : 2)};
      break;
    case TipoCds::TextoFixo:
      l = {9, static_cast<uint16_t>(c.largura)};
      break;
    case TipoCds::Inteiro:
      l = {1, 4};
      break;
    case TipoCds::Logico:
      l = {3, 2};
      break;
    case TipoCds::Real:
      l = {4, 8};
      break;
    case TipoCds::Data:
      l = {6, 4};
      break;
    case TipoCds::Bytes:
      l = {static_cast<uint16_t>(11 | 0x40), 4};
      break;
  }
  // Explicit overrides are applied last, so a field can declare a type word or size that differs
  // from how its values are actually encoded.
  if (c.palavraTipo) l.palavra = *c.palavraTipo;
  if (c.tamanho) l.tamanho = *c.tamanho;
  return l;
}

// The one-byte length counts Windows-1252 bytes, so "Descrição" is prefixed with 9 although it is
// 11 bytes in UTF-8.
void Nome(std::string& s, const std::string& nomeUtf8) {
  const std::string n = support::Utf8ParaWin1252(nomeUtf8);
  s += static_cast<char>(n.size());
  s += n;
}

// Lays out a property as its name, the value size, a type code and then the value itself.
void PropriedadeU16(std::string& s, const char* nome, uint16_t v) {
  Nome(s, nome);
  Le(s, 2, 2);  // size
  Le(s, 2, 2);  // type: unsigned integer
  Le(s, v, 2);
}

// Same property shape with a string value; the declared size 1 is the one-byte length prefix, so
// the value must be at most 255 bytes.
void PropriedadeTexto(std::string& s, const char* nome, const std::string& v) {
  Nome(s, nome);
  Le(s, 1, 2);         // size of the length prefix
  Le(s, 9 | 0x40, 2);  // varying 8-bit string
  Le(s, v.size(), 1);
  s += v;
}

// Text goes out as given, numbers through std::to_string (1234.5 becomes "1234.500000"), booleans
// as TRUE/FALSE, bytes as hex, and every date as one fixed literal whatever the value holds.
std::string ValorXml(const CampoCds& c, const ValorCds& v) {
  switch (c.tipo) {
    case TipoCds::Texto:
    case TipoCds::TextoFixo:
      return v.texto;
    case TipoCds::Inteiro:
      return std::to_string(v.inteiro);
    case TipoCds::Logico:
      return v.logico ? "TRUE" : "FALSE";
    case TipoCds::Real:
      return std::to_string(v.real);
    case TipoCds::Data:
      return "20240131";
    case TipoCds::Bytes:
      return support::BytesParaHex(v.texto);
  }
  return {};
}

const char* TipoXml(TipoCds t) {
  switch (t) {
    case TipoCds::Texto:
    case TipoCds::TextoFixo:
      return "string";
    case TipoCds::Inteiro:
      return "i4";
    case TipoCds::Logico:
      return "boolean";
    case TipoCds::Real:
      return "r8";
    case TipoCds::Data:
      return "date";
    case TipoCds::Bytes:
      return "bin.hex";
  }
  return "";
}

// Escapes text for an attribute delimited by the quote OpcoesXml chooses; only that quote becomes
// a reference, and tab, newline and CR become numeric references so an XML parser's attribute
// normalisation keeps them instead of turning them into spaces.
std::string Escapa(const std::string& texto, const OpcoesXml& o) {
  std::string s;
  size_t pos = 0;
  while (pos < texto.size()) {
    const char c = texto[pos];
    switch (c) {
      case '&': s += "&amp;"; ++pos; continue;
      case '<': s += "&lt;"; ++pos; continue;
      case '>': s += "&gt;"; ++pos; continue;
      case '"': s += o.aspasSimples ? "\"" : "&quot;"; ++pos; continue;
      case '\'': s += o.aspasSimples ? "&apos;" : "'"; ++pos; continue;
      case '\t': s += "&#9;"; ++pos; continue;
      case '\n': s += "&#xA;"; ++pos; continue;
      case '\r': s += "&#13;"; ++pos; continue;
      default: break;
    }
    const auto b = static_cast<unsigned char>(c);
    // Bytes below 0x80 are copied unchanged, and so is every byte when numeric references are off,
    // which leaves UTF-8 sequences intact.
    if (b < 0x80 || !o.referenciasNumericas) {
      s += c;
      ++pos;
      continue;
    }
    // Decode one UTF-8 sequence and write it as a decimal reference.
    int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    // n counts the continuation bytes implied by the lead byte, and 0x3F >> n keeps its payload
    // bits; for "ç" (C3 A7): n = 1, cp = 0xC3 & 0x1F = 3, then (3 << 6) | 0x27 = 231, written as
    // &#231;.
    uint32_t cp = b & (0x3F >> n);
    for (int i = 1; i <= n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(texto[pos + i]) & 0x3F);
    s += "&#" + std::to_string(cp) + ";";
    pos += n + 1;
  }
  return s;
}

// Matches only these four exact spellings; any other mix of case counts as not 8-bit and leaves
// the XML in UTF-8.
bool ECodificacao8Bits(const std::string& c) {
  return c == "ISO-8859-1" || c == "windows-1252" || c == "iso-8859-1" || c == "WINDOWS-1252";
}

// The fifteen catalogue fields, in the order of the file.
struct DefCatalogo {
  const char* nome;
  TipoCds tipo;
  int largura;
};
// This order is the column order of the generated table before ordemInversa and the extra fields
// apply; largura is 0 for types that get no WIDTH.
const DefCatalogo kCatalogo[] = {
    {"Descricao", TipoCds::Texto, 30},        {"CAMINHO", TipoCds::Texto, 100},
    {"Servidor", TipoCds::Texto, 30},         {"PATH", TipoCds::Texto, 100},
    {"PATHEXE", TipoCds::Texto, 100},         {"TIPOCONEXAO", TipoCds::Texto, 1},
    {"ServidorLinux", TipoCds::Logico, 0},    {"ServidorAplicacao", TipoCds::Texto, 30},
    {"EMPRESA", TipoCds::Inteiro, 0},         {"FILIAL", TipoCds::Inteiro, 0},
    {"BASEDADOS", TipoCds::Texto, 20},        {"EDITAEMPRESA", TipoCds::Logico, 0},
    {"USAALIAS", TipoCds::Logico, 0},         {"FBUSERNAME", TipoCds::Texto, 50},
    {"FBPASSWORD", TipoCds::Texto, 40},
};

// Maps a catalogue field name to the matching RegistroBase member; callers pass the kCatalogo
// spelling, so renamed columns still find their values, and any other name throws
// std::logic_error.
ValorCds ValorDe(const RegistroBase& r, const std::string& campo) {
  if (campo == "Descricao") return ValorCds::Txt(r.Descricao);
  if (campo == "CAMINHO") return ValorCds::Txt(r.CAMINHO);
  if (campo == "Servidor") return ValorCds::Txt(r.Servidor);
  if (campo == "PATH") return ValorCds::Txt(r.PATH);
  if (campo == "PATHEXE") return ValorCds::Txt(r.PATHEXE);
  if (campo == "TIPOCONEXAO") return ValorCds::Txt(r.TIPOCONEXAO);
  if (campo == "ServidorLinux") return ValorCds::Bool(r.ServidorLinux);
  if (campo == "ServidorAplicacao") return ValorCds::Txt(r.ServidorAplicacao);
  if (campo == "EMPRESA") return ValorCds::Int(r.EMPRESA);
  if (campo == "FILIAL") return ValorCds::Int(r.FILIAL);
  if (campo == "BASEDADOS") return ValorCds::Txt(r.BASEDADOS);
  if (campo == "EDITAEMPRESA") return ValorCds::Bool(r.EDITAEMPRESA);
  if (campo == "USAALIAS") return ValorCds::Bool(r.USAALIAS);
  if (campo == "FBUSERNAME") return ValorCds::Txt(r.FBUSERNAME);
  if (campo == "FBPASSWORD") return ValorCds::Txt(r.FBPASSWORD);
  throw std::logic_error("campo desconhecido: " + campo);
}

bool Contem(const std::vector<std::string>& lista, const std::string& nome) {
  return std::find(lista.begin(), lista.end(), nome) != lista.end();
}

}  // namespace

// The fixed part is the four leading bytes, then version, header size, field count, row count and
// flags, and finally a 2-byte metadata size at offset 22, for 24 bytes in all.
std::string EscreveBinario(const TabelaCds& t) {
  std::string s;
  s += "\x96\x19\xE0\xBD";
  Le(s, 1, 4);                 // version
  Le(s, 18, 4);                // header size
  Le(s, t.campos.size(), 2);   // fields
  Le(s, t.linhas.size(), 4);   // rows
  Le(s, 3, 4);                 // flags
  const size_t posMeta = s.size();
  Le(s, 0, 2);                 // metadata size, filled in below

  // Each descriptor is name, size, type word, a zero attribute word and a property count; Texto
  // fields carry WIDTH, Bytes fields carry SUBTYPE, and every other type, TextoFixo included,
  // carries none.
  for (const CampoCds& c : t.campos) {
    const Layout l = LayoutDe(c);
    Nome(s, c.nome);
    Le(s, l.tamanho, 2);
    Le(s, l.palavra, 2);
    Le(s, 0, 2);  // attributes
    if (c.tipo == TipoCds::Texto) {
      Le(s, 1, 2);
      PropriedadeU16(s, "WIDTH", static_cast<uint16_t>(c.largura));
    } else if (c.tipo == TipoCds::Bytes) {
      Le(s, 1, 2);
      PropriedadeTexto(s, "SUBTYPE", "Binary");
    } else {
      Le(s, 0, 2);
    }
  }
  // Dataset properties: an empty change log (an array) and the locale.
  Le(s, 2, 2);
  // The count of 2 written just before covers these two properties; CHANGE_LOG declares size 4
  // with a zero value, and LCID is a 4-byte integer.
  Nome(s, "CHANGE_LOG");
  Le(s, 4, 2);
  Le(s, 2 | 0x80, 2);
  Le(s, 0, 4);
  Nome(s, "LCID");
  Le(s, 4, 2);
  Le(s, 2, 2);
  Le(s, 1046, 4);
  // The metadata size covers everything after the 24-byte fixed part, meaning the field
  // descriptors and dataset properties; it is patched in little-endian only now, once it is known.
  const size_t meta = s.size() - 24;
  s[posMeta] = static_cast<char>(meta & 0xFF);
  s[posMeta + 1] = static_cast<char>((meta >> 8) & 0xFF);

  for (const LinhaCds& linha : t.linhas) {
    // A row whose value count differs from the field count throws before any of its bytes are
    // written.
    if (linha.valores.size() != t.campos.size()) throw std::logic_error("linha com número de valores errado");
    s += static_cast<char>(linha.estado);
    // Two status bits per field, four fields per byte, lowest bits first: 0 for a value, 1 for
    // null, 2 for unchanged; with 15 fields the map is 4 bytes, and field 5 uses bits 2 and 3 of
    // byte 1.
    std::string mapa((t.campos.size() + 3) / 4, '\0');
    for (size_t i = 0; i < linha.valores.size(); ++i) {
      unsigned marca = 0;
      if (linha.valores[i].estado == ValorCds::Estado::Nulo) marca = 1;
      if (linha.valores[i].estado == ValorCds::Estado::NaoAlterado) marca = 2;
      mapa[i / 4] = static_cast<char>(mapa[i / 4] | (marca << ((i % 4) * 2)));
    }
    s += mapa;
    for (size_t i = 0; i < linha.valores.size(); ++i) {
      const ValorCds& v = linha.valores[i];
      // Only fields marked as values get data bytes; null and unchanged fields appear only in the
      // status map.
      if (v.estado != ValorCds::Estado::Valor) continue;
      const CampoCds& c = t.campos[i];
      const Layout l = LayoutDe(c);
      switch (c.tipo) {
        case TipoCds::Texto: {
          // The prefix is l.tamanho bytes wide and counts Windows-1252 bytes, so "ção" is prefixed
          // with 3, not 5.
          const std::string b = support::Utf8ParaWin1252(v.texto);
          Le(s, b.size(), l.tamanho);
          s += b;
          break;
        }
        case TipoCds::TextoFixo: {
          std::string b = support::Utf8ParaWin1252(v.texto);
          // Fixed text is padded with NUL bytes, or cut, to exactly the field width.
          b.resize(l.tamanho, '\0');
          s += b;
          break;
        }
        case TipoCds::Inteiro:
          // Keeps the low 32 bits, so -3 is written as FD FF FF FF.
          Le(s, static_cast<uint64_t>(v.inteiro), 4);
          break;
        case TipoCds::Logico:
          Le(s, v.logico ? 1 : 0, 2);
          break;
        case TipoCds::Real: {
          uint64_t bits;
          // Copies the double's bit pattern into an integer so that Le writes its 8 bytes
          // little-endian.
          std::memcpy(&bits, &v.real, 8);
          Le(s, bits, 8);
          break;
        }
        case TipoCds::Data:
          // Dates are taken from inteiro and written as 4 bytes, the same way as integers.
          Le(s, static_cast<uint64_t>(v.inteiro), 4);
          break;
        case TipoCds::Bytes:
          // Binary data is a 4-byte length followed by the raw bytes, NULs included.
          Le(s, v.texto.size(), 4);
          s += v.texto;
          break;
      }
    }
  }
  return s;
}

std::string EscreveXml(const TabelaCds& t, const OpcoesXml& o) {
  // Every attribute uses this one quote character, and Escapa escapes that same character, so
  // values stay well-formed in both styles.
  const char q = o.aspasSimples ? '\'' : '"';
  auto attr = [&](const std::string& nome, const std::string& valor) {
    return " " + nome + "=" + q + Escapa(valor, o) + q;
  };
  std::string s = "<?xml version=\"1.0\"";
  if (!o.codificacao.empty()) s += " encoding=\"" + o.codificacao + "\"";
  s += " standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  for (const CampoCds& c : t.campos) {
    s += "<FIELD" + attr("attrname", c.nome) +
         attr("fieldtype", c.tipoXml ? *c.tipoXml : std::string(TipoXml(c.tipo)));
    if (c.tipo == TipoCds::Texto || c.tipo == TipoCds::TextoFixo) s += attr("WIDTH", std::to_string(c.largura));
    if (c.tipo == TipoCds::Bytes) s += attr("SUBTYPE", "Binary");
    s += "/>";
  }
  s += "</FIELDS><PARAMS LCID=\"1046\"/></METADATA>\r\n<ROWDATA>";
  for (const LinhaCds& linha : t.linhas) {
    s += "<ROW";
    // RowState appears only for non-zero states; null and unchanged values are left out of the row
    // entirely, so the XML form cannot tell them apart.
    if (linha.estado != 0) s += attr("RowState", std::to_string(linha.estado));
    for (size_t i = 0; i < linha.valores.size(); ++i) {
      if (linha.valores[i].estado != ValorCds::Estado::Valor) continue;
      s += attr(t.campos[i].nome, ValorXml(t.campos[i], linha.valores[i]));
    }
    s += "/>\r\n";
  }
  s += "</ROWDATA></DATAPACKET>\r\n";
  // The document is built in UTF-8 and converted to Windows-1252 as a whole when the declared
  // encoding is one of the 8-bit spellings, or when there is no declaration and semDeclaracaoAnsi
  // is set.
  if (ECodificacao8Bits(o.codificacao) || (o.codificacao.empty() && o.semDeclaracaoAnsi)) {
    s = support::Utf8ParaWin1252(s);
  }
  // The byte-order mark is added after any conversion, so its three bytes never pass through
  // Utf8ParaWin1252.
  if (o.bom) s = "\xEF\xBB\xBF" + s;
  return s;
}

TabelaCds TabelaCatalogo(const std::vector<RegistroBase>& registros, const OpcoesCatalogo& o) {
  struct Coluna {
    CampoCds campo;
    std::string chave;  // name of the catalogue field, empty for extras
    int extra = -1;
  };
  // Each column keeps its kCatalogo spelling in chave, so omission, nulling and value lookup all
  // match that spelling, whatever case the output name gets.
  std::vector<Coluna> colunas;
  for (const DefCatalogo& d : kCatalogo) {
    if (Contem(o.camposOmitidos, d.nome)) continue;
    std::string nome = d.nome;
    if (o.nomesMaiusculos) nome = support::MaiusculasAscii(nome);
    // Lowercasing runs after uppercasing, so with both options set the names end up lowercase.
    if (o.nomesMinusculos) {
      for (char& ch : nome) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    colunas.push_back({CampoCds::De(nome, d.tipo, d.largura), d.nome});
  }
  // Reversal happens before the extras are inserted, so the extras land at the same positions
  // whether or not the order is reversed.
  if (o.ordemInversa) std::reverse(colunas.begin(), colunas.end());
  if (o.camposExtras) {
    const std::vector<CampoCds> extras = {
        CampoCds::De("OBSERVACAO", TipoCds::Texto, 300),  // 2-byte length prefix
        CampoCds::De("VALORLIMITE", TipoCds::Real, 0),
        CampoCds::De("DTCADASTRO", TipoCds::Data, 0),
        CampoCds::De("LOGOTIPO", TipoCds::Bytes, 0),
        CampoCds::De("CODIGO", TipoCds::TextoFixo, 8),
        CampoCds::De("ATIVO", TipoCds::Logico, 0),
    };
    // One at the start, the others spread between and after the known fields.
    for (size_t i = 0; i < extras.size(); ++i) {
      // The last extra goes at the end and each other one at index i * 3, capped at the current
      // size; with all 15 catalogue fields they land at 0, 3, 6, 9, 12 and the end, each insertion
      // shifting later columns.
      const size_t pos = i + 1 == extras.size() ? colunas.size() : std::min(colunas.size(), i * 3);
      colunas.insert(colunas.begin() + static_cast<std::ptrdiff_t>(pos), Coluna{extras[i], "", static_cast<int>(i)});
    }
  }

  TabelaCds t;
  for (const Coluna& c : colunas) t.campos.push_back(c.campo);
  for (size_t r = 0; r < registros.size(); ++r) {
    LinhaCds linha;
    // Row states are taken by position; records past the end of estadosLinha get state 0.
    linha.estado = r < o.estadosLinha.size() ? o.estadosLinha[r] : 0;
    for (const Coluna& c : colunas) {
      if (c.extra >= 0) {
        // Every member is filled so that one value serves whichever type the extra column has; the
        // bytes include NUL, 0xFF, quotes and XML specials, and the text includes specials and
        // non-ASCII letters.
        ValorCds v;
        v.estado = ValorCds::Estado::Valor;
        v.texto = c.campo.tipo == TipoCds::Bytes ? std::string("\x00\x01\xFF<&>\"", 7)
                                                 : "extra " + std::to_string(r) + " \"<&>\" ção";
        v.inteiro = 738000 + static_cast<int64_t>(r);
        v.logico = true;
        v.real = 1234.5;
        // The 300-wide text is long enough to need its 2-byte prefix.
        if (c.campo.largura == 300) v.texto += std::string(280, 'x');
        linha.valores.push_back(v);
      } else if (Contem(o.camposNulos, c.chave)) {
        linha.valores.push_back(ValorCds::Nulo());
      } else {
        linha.valores.push_back(ValorDe(registros[r], c.chave));
      }
    }
    t.linhas.push_back(std::move(linha));
  }
  return t;
}

std::string EscreveCatalogoBinario(const std::vector<RegistroBase>& registros, const OpcoesCatalogo& o) {
  return EscreveBinario(TabelaCatalogo(registros, o));
}

std::string EscreveCatalogoXml(const std::vector<RegistroBase>& registros, const OpcoesCatalogo& o,
                               const OpcoesXml& xml) {
  return EscreveXml(TabelaCatalogo(registros, o), xml);
}

DiretorioTemporario::DiretorioTemporario() {
  // mkdtemp replaces the XXXXXX in modelo's own buffer and creates the directory; a failure throws
  // std::runtime_error.
  std::string modelo = (std::filesystem::temp_directory_path() / "zyl-tmp-XXXXXX").string();
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
}

DiretorioTemporario::~DiretorioTemporario() {
  std::error_code ec;
  // Owner permissions are added back on the directory itself before removal, so a directory a test
  // locked can still be removed; errors go to ec, so the destructor does not throw.
  std::filesystem::permissions(caminho_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(caminho_, ec);
}

// Reads the whole file as raw bytes, with no newline translation.
std::string LeArquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

void GravaArquivo(const std::string& caminho, const std::string& bytes) {
  std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked after close, so a failed flush is also reported as std::runtime_error.
  out.close();
  if (!out) throw std::runtime_error("não foi possível gravar " + caminho);
}

// The first record fills every field, with text that needs Windows-1252 conversion and a negative
// FILIAL. The second has an empty Servidor, a local CAMINHO, the 32-bit integer extremes and a
// password with quotes and XML specials, and leaves the other fields at their defaults.
std::vector<RegistroBase> RegistrosExemplo() {
  RegistroBase a;
  a.Descricao = "Matriz São João – Produção";  // ã, ç, en dash (0x96 in Windows-1252)
  a.CAMINHO = "C:\\ZYL\\DADOS\\";
  a.Servidor = "srv01";
  a.PATH = "C:\\ZYL\\DADOS\\ZYL.GDB";
  a.PATHEXE = "C:\\ZYL\\";
  a.TIPOCONEXAO = "T";
  a.ServidorLinux = true;
  a.ServidorAplicacao = "app01";
  a.EMPRESA = 12;
  a.FILIAL = -3;
  a.BASEDADOS = "ZYL.GDB";
  a.EDITAEMPRESA = true;
  a.USAALIAS = false;
  a.FBUSERNAME = "SYSDBA";
  a.FBPASSWORD = support::CriptBin("masterkey");

  RegistroBase b;
  b.Descricao = "Filial Piauí €";
  b.CAMINHO = "/srv/firebird/filial/";
  b.Servidor = "";
  b.BASEDADOS = "FILIAL.FDB";
  b.EMPRESA = 2147483647;
  // Written as -2147483647 - 1 because 2147483648 does not fit in int, so negating that literal
  // would give a wider type.
  b.FILIAL = -2147483647 - 1;
  b.USAALIAS = true;
  b.FBUSERNAME = "operador";
  b.FBPASSWORD = support::CriptBin("s3nh@'x\"<&>");
  return {a, b};
}

}  // namespace zyl::testsupport
