/*
 * Tests the reader of the database catalogue, which accepts a binary dataset file and its XML
 * packet form and returns RegistroBase rows. The testsupport writers build both forms from the
 * same records and options, so most tests loop over kFormas and expect the same result from each.
 * The layout, null, row-state and encoding options change the bytes, while the records read back
 * must stay equal. The rejection tests require every failure from InterpretaCatalogo or
 * CarregaCatalogo to be an ErroCatalogo whose message names the file. The robustness tests cover
 * truncation, byte flips, special files and memory use.
 */
#include "support/catalogo.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "support/config.h"
#include "support/utils.h"
#include "testsupport/cds_writer.h"

namespace zyl::support {
namespace {

using testsupport::CampoCds;
using testsupport::DiretorioTemporario;
using testsupport::EscreveBinario;
using testsupport::EscreveCatalogoBinario;
using testsupport::EscreveCatalogoXml;
using testsupport::EscreveXml;
using testsupport::GravaArquivo;
using testsupport::LinhaCds;
using testsupport::OpcoesCatalogo;
using testsupport::OpcoesXml;
using testsupport::RegistrosExemplo;
using testsupport::TabelaCds;
using testsupport::TipoCds;
using testsupport::ValorCds;

// The name Le passes to InterpretaCatalogo; the rejection tests look for it in every error
// message.
const char* const kNome = "ZYLBASE.CDS";

// Options built by a small function, to keep case tables short.
template <typename Opcoes, typename F>
Opcoes Com(F ajusta) {
  Opcoes o;
  ajusta(o);
  return o;
}
using OC = OpcoesCatalogo;
using OX = OpcoesXml;

// Parses the bytes as if they had been read from a file named kNome, so errors are expected to
// carry that name.
std::vector<RegistroBase> Le(const std::string& bytes) { return InterpretaCatalogo(bytes, kNome); }

// Both forms of the same catalogue, so each behaviour is checked on both.
struct Forma {
  const char* nome;
  std::function<std::string(const std::vector<RegistroBase>&, const OpcoesCatalogo&)> escreve;
};
const Forma kFormas[] = {
    {"binário", [](const auto& r, const auto& o) { return EscreveCatalogoBinario(r, o); }},
    {"XML", [](const auto& r, const auto& o) { return EscreveCatalogoXml(r, o); }},
};

// A round trip of the sample records. The extra checks pin a non-ASCII description and the 32-bit
// integer extremes, which a narrower or lossy conversion would break.
TEST(Catalogo, ReadsAllFifteenFieldsInBothForms) {
  const auto registros = RegistrosExemplo();
  for (const Forma& f : kFormas) {
    const auto lidos = Le(f.escreve(registros, {}));
    ASSERT_EQ(lidos.size(), 2u) << f.nome;
    EXPECT_EQ(lidos[0], registros[0]) << f.nome;
    EXPECT_EQ(lidos[1], registros[1]) << f.nome;
    EXPECT_EQ(lidos[0].Descricao, "Matriz São João – Produção") << f.nome;
    EXPECT_EQ(lidos[1].EMPRESA, INT32_MAX) << f.nome;
    EXPECT_EQ(lidos[1].FILIAL, INT32_MIN) << f.nome;
  }
}

TEST(Catalogo, BinaryTextsAreWindows1252) {
  RegistroBase r;
  r.Descricao = "Descrição";
  const std::string bytes = EscreveCatalogoBinario({r});
  EXPECT_NE(bytes.find("Descri\xE7\xE3o"), std::string::npos);  // as the application writes it
  // Reading must turn the single-byte text back into the same text as the source literal.
  EXPECT_EQ(Le(bytes).at(0).Descricao, "Descrição");
}

// Reading must not depend on the case of field names, their order, or extra fields. Every
// variation, and all of them at once, must give back the same records in both forms.
TEST(Catalogo, FieldLayoutVariations) {
  const auto registros = RegistrosExemplo();
  const struct {
    const char* nome;
    OpcoesCatalogo opcoes;
  } casos[] = {
      {"maiúsculas", Com<OC>([](OC& o) { o.nomesMaiusculos = true; })},
      {"minúsculas", Com<OC>([](OC& o) { o.nomesMinusculos = true; })},
      {"ordem inversa", Com<OC>([](OC& o) { o.ordemInversa = true; })},
      {"campos extras", Com<OC>([](OC& o) { o.camposExtras = true; })},
      {"tudo junto", Com<OC>([](OC& o) { o.nomesMaiusculos = o.ordemInversa = o.camposExtras = true; })},
  };
  for (const auto& c : casos) {
    for (const Forma& f : kFormas) {
      EXPECT_EQ(Le(f.escreve(registros, c.opcoes)), registros) << c.nome << " / " << f.nome;
    }
  }
}

// A table written by hand: a fixed-width text, a text wider than 255 and an integer, with
// mixed-case names.
TEST(Catalogo, BinaryFixedTextsAndLongPrefixes) {
  TabelaCds t;
  t.campos = {CampoCds::De("Servidor", TipoCds::TextoFixo, 10), CampoCds::De("CAMINHO", TipoCds::Texto, 300),
              CampoCds::De("FILIAL", TipoCds::Inteiro)};
  // 1 + 280 + 1 = 282 characters, more than one length byte can count, so the value needs the
  // two-byte prefix.
  const std::string longo = "/" + std::string(280, 'd') + "/";
  t.linhas = {LinhaCds{0, {ValorCds::Txt("srv"), ValorCds::Txt(longo), ValorCds::Int(-5)}}};
  const auto lidos = Le(EscreveBinario(t));
  ASSERT_EQ(lidos.size(), 1u);
  EXPECT_EQ(lidos[0].Servidor, "srv");  // NUL padding removed
  EXPECT_EQ(lidos[0].CAMINHO, longo);   // 2-byte length prefix
  EXPECT_EQ(lidos[0].FILIAL, -5);
}

// The same five fields are either present and null (with extra fields added) or left out of the
// layout. Both must read as an empty text, zero or false, while every other field keeps its value.
TEST(Catalogo, NullAndMissingFieldsGiveEmptyValues) {
  const auto registros = RegistrosExemplo();
  OpcoesCatalogo nulos;
  nulos.camposNulos = {"Servidor", "EMPRESA", "USAALIAS", "ServidorLinux", "FBPASSWORD"};
  nulos.camposExtras = true;
  OpcoesCatalogo omitidos;
  omitidos.camposOmitidos = nulos.camposNulos;
  for (const OpcoesCatalogo& o : {nulos, omitidos}) {
    for (const Forma& f : kFormas) {
      const auto lidos = Le(f.escreve(registros, o));
      ASSERT_EQ(lidos.size(), 2u);
      for (size_t i = 0; i < 2; ++i) {
        RegistroBase esperado = registros[i];
        esperado.Servidor.clear();
        esperado.EMPRESA = 0;
        esperado.USAALIAS = false;
        esperado.ServidorLinux = false;
        esperado.FBPASSWORD.clear();
        EXPECT_EQ(lidos[i], esperado) << f.nome << " linha " << i;
      }
    }
  }
}

TEST(Catalogo, RowsThatAreNotCurrentAreSkipped) {
  std::vector<RegistroBase> registros;
  // Expected: states 0, 0x08, 0x04 and 0x40 (rows 0, 2, 4 and 6) are read, in order. States 0x01,
  // 0x02, 0x20 and 0x21 are skipped.
  const std::vector<uint8_t> estados = {0, 0x01, 0x08, 0x02, 0x04, 0x20, 0x40, 0x21};
  for (size_t i = 0; i < estados.size(); ++i) {
    RegistroBase r;
    r.Descricao = "linha " + std::to_string(i);
    registros.push_back(r);
  }
  OpcoesCatalogo o;
  // One state per record, in order, so record i is written with estados[i].
  o.estadosLinha = estados;
  for (const Forma& f : kFormas) {
    std::vector<std::string> descricoes;
    for (const auto& r : Le(f.escreve(registros, o))) descricoes.push_back(r.Descricao);
    EXPECT_EQ(descricoes, (std::vector<std::string>{"linha 0", "linha 2", "linha 4", "linha 6"})) << f.nome;
  }
}

// Every XML variant the writer can produce must read back to the same records. The variants cover
// a declared or undeclared encoding, a BOM, single quotes and numeric references.
TEST(Catalogo, XmlEncodingsQuotesAndReferences) {
  const auto registros = RegistrosExemplo();
  const struct {
    const char* nome;
    OpcoesXml xml;
  } casos[] = {
      {"UTF-8", {}},
      {"UTF-8 com BOM", Com<OX>([](OX& o) { o.bom = true; })},
      {"ISO-8859-1", Com<OX>([](OX& o) { o.codificacao = "ISO-8859-1"; })},
      {"windows-1252", Com<OX>([](OX& o) { o.codificacao = "windows-1252"; })},
      {"sem declaração, UTF-8", Com<OX>([](OX& o) { o.codificacao = ""; })},
      {"sem declaração, ANSI", Com<OX>([](OX& o) { o.codificacao = "", o.semDeclaracaoAnsi = true; })},
      {"aspas simples", Com<OX>([](OX& o) { o.aspasSimples = true; })},
      {"referências numéricas", Com<OX>([](OX& o) { o.referenciasNumericas = true; })},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Le(EscreveCatalogoXml(registros, {}, c.xml)), registros) << c.nome;
  }
}

TEST(Catalogo, XmlEntitiesAndWhitespace) {
  // A hand-written packet with what the writer never produces: a BOM and whitespace before the
  // declaration, a comment, and both quote styles. It also has an explicitly closed FIELD,
  // lower-case attribute names in ROW, a padded number, all five predefined entities, character
  // references and a CDATA section.
  const std::string xml =
      "\xEF\xBB\xBF  \n<?xml version='1.0' encoding='utf-8'?>\n<!-- catálogo -->\n"
      "<DATAPACKET Version=\"2.0\">\n <METADATA><FIELDS>\n"
      "  <FIELD attrname=\"Descricao\" fieldtype=\"string\" WIDTH=\"30\"/>\n"
      "  <FIELD attrname=\"CAMINHO\" fieldtype=\"string\" WIDTH=\"100\"></FIELD>\n"
      "  <FIELD attrname='USAALIAS' fieldtype='boolean'/>\n"
      "  <FIELD attrname=\"EMPRESA\" fieldtype=\"i4\"/>\n"
      " </FIELDS><PARAMS/></METADATA>\n"
      " <ROWDATA>\n"
      "  <ROW Descricao=\"a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#231;&#xE3;&#x20AC;\"\n"
      "       caminho=\"x\r\n\ty\" usaalias=\"true\" EMPRESA=\" -7 \"/>\n"
      "  <ROW USAALIAS=\"False\"><![CDATA[ <ignorado> ]]></ROW>\n"
      " </ROWDATA>\n</DATAPACKET>\n";
  const auto lidos = Le(xml);
  ASSERT_EQ(lidos.size(), 2u);
  // &#231; is a decimal reference and &#xE3; a hexadecimal one. &#x20AC; needs three bytes, so
  // references come out encoded as UTF-8.
  EXPECT_EQ(lidos[0].Descricao, "a&b <c> \"d\" 'e' çã€");
  EXPECT_EQ(lidos[0].CAMINHO, "x  y");  // attribute-value normalisation: CR LF and tab
  EXPECT_TRUE(lidos[0].USAALIAS);
  // The spaces around the number are accepted.
  EXPECT_EQ(lidos[0].EMPRESA, -7);
  // A row whose only attribute is false and whose content is CDATA reads as a default record,
  // because element content is ignored.
  EXPECT_EQ(lidos[1], RegistroBase{});
}

// An absent path, an empty file and a directory must each fail with an ErroCatalogo whose message
// contains the path. The absent file must also give an exact message. Writing a valid catalogue to
// that same path then loads normally.
TEST(Catalogo, MissingOrUnreadableFileNamesTheFile) {
  DiretorioTemporario dir;
  const std::string ausente = dir.Arquivo(kArquivoCatalogo);
  const std::string vazio = dir.Arquivo("vazio.cds");
  GravaArquivo(vazio, "");
  std::filesystem::create_directory(dir.Arquivo("pasta.cds"));
  for (const std::string& caminho : {ausente, vazio, dir.Arquivo("pasta.cds")}) {
    try {
      CarregaCatalogo(caminho);
      ADD_FAILURE() << "esperava ErroCatalogo para " << caminho;
    } catch (const ErroCatalogo& e) {
      EXPECT_NE(std::string(e.what()).find(caminho), std::string::npos) << e.what();
    }
  }
  try {
    CarregaCatalogo(ausente);
  } catch (const ErroCatalogo& e) {
    EXPECT_EQ(std::string(e.what()), "Catálogo de bases não encontrado: " + ausente);
  }

  GravaArquivo(ausente, EscreveCatalogoBinario(RegistrosExemplo()));
  EXPECT_EQ(CarregaCatalogo(ausente), RegistrosExemplo());
}

// A catalogue with one field of the given descriptor and one row.
std::string TabelaUmCampo(CampoCds campo, ValorCds valor) {
  // A minimal binary table with one field and one row in state 0, so a case can vary just one
  // descriptor.
  TabelaCds t;
  t.campos.push_back(std::move(campo));
  t.linhas.push_back(LinhaCds{0, {std::move(valor)}});
  return EscreveBinario(t);
}

CampoCds ComTipo(const char* nome, TipoCds tipo, uint16_t palavra, std::optional<uint16_t> tamanho = {}) {
  // Like CampoCds::De, but overrides the raw type word and, optionally, the width of the size
  // prefix. This writes descriptors the writer would not choose.
  CampoCds c = CampoCds::De(nome, tipo);
  c.palavraTipo = palavra;
  c.tamanho = tamanho;
  return c;
}

TEST(Catalogo, BinaryFilesTheReaderDoesNotUnderstand) {
  // Each bad input starts from a valid file and changes one thing, so that change alone causes the
  // failure.
  const std::string bom = EscreveCatalogoBinario(RegistrosExemplo());
  std::string magica = bom;
  magica[0] = 'X';
  std::string antiga = bom;
  antiga.replace(0, 4, std::string("\xCD\xAB\x00\x00", 4));
  std::string linhasDemais = bom;
  linhasDemais[14] = 3;  // three rows announced, two present

  // A current row whose value carries the not-changed mark.
  TabelaCds naoAlterado;
  naoAlterado.campos = {CampoCds::De("Servidor", TipoCds::Texto)};
  naoAlterado.linhas = {LinhaCds{0x08, {ValorCds::NaoAlterado()}}};

  const struct {
    const char* nome;
    std::string bytes;
  } casos[] = {
      {"assinatura desconhecida", magica},
      {"formato antigo", antiga},
      {"linhas além do fim", linhasDemais},
      {"só o cabeçalho", bom.substr(0, 24)},
      {"código de tipo desconhecido num campo usado", TabelaUmCampo(ComTipo("Servidor", TipoCds::Texto, 0x40 | 0x3F), ValorCds::Txt("x"))},
      {"código de tipo desconhecido num campo ignorado", TabelaUmCampo(ComTipo("OUTRO", TipoCds::Inteiro, 0), ValorCds::Int(1))},
      {"tabela aninhada", TabelaUmCampo(ComTipo("DETALHE", TipoCds::Inteiro, 14), ValorCds::Int(1))},
      {"matriz", TabelaUmCampo(ComTipo("OUTRO", TipoCds::Inteiro, 0x80 | 1), ValorCds::Int(1))},
      {"prefixo de tamanho 3", TabelaUmCampo(ComTipo("OUTRO", TipoCds::Texto, 0x40 | 9, 3), ValorCds::Nulo())},
      {"texto declarado como inteiro", TabelaUmCampo(CampoCds::De("Servidor", TipoCds::Inteiro), ValorCds::Int(1))},
      {"inteiro declarado como real", TabelaUmCampo(CampoCds::De("EMPRESA", TipoCds::Real), ValorCds::Nulo())},
      {"valor não alterado numa linha corrente", EscreveBinario(naoAlterado)},
  };
  // Each case must throw an ErroCatalogo naming kNome; a normal return or any other exception
  // fails the test. Even an unknown type code in a field the reader does not use is rejected.
  for (const auto& c : casos) {
    try {
      Le(c.bytes);
      ADD_FAILURE() << "esperava ErroCatalogo: " << c.nome;
    } catch (const ErroCatalogo& e) {
      EXPECT_NE(std::string(e.what()).find(kNome), std::string::npos) << e.what();
    }
  }

  // The same "not changed" mark in a row that is skipped anyway is harmless.
  naoAlterado.linhas[0].estado = 0x01;
  // With state 0x01 the row is skipped before its values are checked, so the result is empty
  // instead of an error.
  EXPECT_TRUE(Le(EscreveBinario(naoAlterado)).empty());
}

TEST(Catalogo, XmlTheReaderRejects) {
  const std::string campos =
      "<METADATA><FIELDS><FIELD attrname=\"Descricao\" fieldtype=\"string\" WIDTH=\"30\"/>"
      "<FIELD attrname=\"EMPRESA\" fieldtype=\"i4\"/><FIELD attrname=\"USAALIAS\" fieldtype=\"boolean\"/>"
      "</FIELDS></METADATA>";
  // Wraps rows in a packet with a declaration and three fields, so each row case differs from a
  // valid file only in its ROW text.
  auto pacote = [&](const std::string& linhas) {
    return "<?xml version=\"1.0\"?><DATAPACKET>" + campos + "<ROWDATA>" + linhas + "</ROWDATA></DATAPACKET>";
  };
  std::string fundo;
  // 2000 nested, unclosed elements, to check that deep nesting ends in ErroCatalogo.
  for (int i = 0; i < 2000; ++i) fundo += "<A>";

  const struct {
    const char* nome;
    std::string xml;
  } casos[] = {
      {"elemento não fechado", "<DATAPACKET>" + campos + "<ROWDATA>"},
      {"fechamento trocado", pacote("<ROW></ROWX>")},
      {"entidade desconhecida", pacote("<ROW Descricao=\"&nbsp;\"/>")},
      {"referência a NUL", pacote("<ROW Descricao=\"&#0;\"/>")},
      {"referência enorme", pacote("<ROW Descricao=\"&#99999999999;\"/>")},
      {"& sem ;", pacote("<ROW Descricao=\"a & b\"/>")},
      {"atributo sem aspas", pacote("<ROW Descricao=abc/>")},
      {"atributo repetido", pacote("<ROW Descricao=\"a\" Descricao=\"b\"/>")},
      {"< em atributo", pacote("<ROW Descricao=\"a<b\"/>")},
      {"atributos colados", pacote("<ROW Descricao=\"a\"EMPRESA=\"1\"/>")},
      {"lógico inválido", pacote("<ROW USAALIAS=\"SIM\"/>")},
      {"inteiro inválido", pacote("<ROW EMPRESA=\"12a\"/>")},
      {"inteiro fora da faixa", pacote("<ROW EMPRESA=\"2147483648\"/>")},
      {"RowState inválido", pacote("<ROW RowState=\"x\"/>")},
      {"raiz errada", "<PACOTE/>"},
      {"sem ROWDATA", "<DATAPACKET>" + campos + "</DATAPACKET>"},
      {"sem FIELDS", "<DATAPACKET><ROWDATA/></DATAPACKET>"},
      {"campo sem attrname", "<DATAPACKET><METADATA><FIELDS><FIELD fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>"},
      {"tipo inesperado", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"EMPRESA\" fieldtype=\"string\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>"},
      {"conteúdo após a raiz", pacote("") + "<OUTRO/>"},
      {"DOCTYPE", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + pacote("")},
      {"codificação desconhecida", "<?xml version=\"1.0\" encoding=\"koi8-r\"?>" + pacote("").substr(21)},
      {"UTF-8 declarado mas inválido", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + pacote("<ROW Descricao=\"\xE7\"/>").substr(21)},
      {"UTF-16", std::string("\xFF\xFE<\0D\0", 6)},
      {"caractere de controle", pacote("<ROW Descricao=\"a\x01\"/>")},
      {"aninhamento profundo", fundo},
      {"comentário aberto", pacote("") + "<!-- "},
      {"texto solto", "DATAPACKET"},
  };
  // substr(21) strips the 21-character declaration that pacote adds, so the case's own declaration
  // takes its place. 2147483648 is INT32_MAX + 1.
  for (const auto& c : casos) {
    try {
      Le(c.xml);
      ADD_FAILURE() << "esperava ErroCatalogo: " << c.nome;
    } catch (const ErroCatalogo& e) {
      EXPECT_NE(std::string(e.what()).find(kNome), std::string::npos) << e.what();
    }
  }
}

// Damaged files must give ErroCatalogo (or, by chance, a readable catalogue),
// never a crash or another exception.
void NuncaQuebra(const std::string& bytes) {
  // Only ErroCatalogo is swallowed. A crash or any other exception escapes and fails the caller's
  // ASSERT_NO_FATAL_FAILURE.
  try {
    Le(bytes);
  } catch (const ErroCatalogo&) {
  }
}

TEST(Catalogo, TruncatedAndFlippedFilesFailCleanly) {
  // Extra fields, nulls and a skipped row put more of the format into the file, so there is more
  // to damage.
  OpcoesCatalogo o;
  o.camposExtras = true;
  o.camposNulos = {"PATH", "FILIAL"};
  o.estadosLinha = {0x01, 0x08};
  const std::string binario = EscreveCatalogoBinario(RegistrosExemplo(), o);
  const std::string xml = EscreveCatalogoXml(RegistrosExemplo(), o);
  // Cuts are tested only up to the end of the closing root tag. A prefix that includes the tag is
  // a complete packet, so dropping the trailing bytes after it need not fail.
  const size_t fimXml = xml.rfind("</DATAPACKET>") + std::string("</DATAPACKET>").size();

  // Every strict prefix of the binary file, including the empty one, must throw.
  for (size_t n = 0; n < binario.size(); ++n) {
    EXPECT_THROW(Le(binario.substr(0, n)), ErroCatalogo) << "binário cortado em " << n;
  }
  for (size_t n = 0; n < fimXml; ++n) {
    EXPECT_THROW(Le(xml.substr(0, n)), ErroCatalogo) << "XML cortado em " << n;
  }
  for (const std::string* original : {&binario, &xml}) {
    for (size_t i = 0; i < original->size(); ++i) {
      // Each byte is flipped in its lowest bit, its top bit and all its bits. The result may read
      // or throw ErroCatalogo, nothing else.
      for (unsigned mascara : {0x01u, 0x80u, 0xFFu}) {
        std::string alterado = *original;
        alterado[i] = static_cast<char>(alterado[i] ^ mascara);
        ASSERT_NO_FATAL_FAILURE(NuncaQuebra(alterado));
      }
    }
  }
}

}  // namespace
}  // namespace zyl::support

namespace zyl::support {
namespace {

// A catalogue that is a FIFO, a link to a device, or far too large is refused
// at once with a clear error, and reading never takes unbounded memory.
TEST(Catalogo, FifosDevicesAndHugeFilesAreRefusedAtOnce) {
  // A FIFO, a symlink to /dev/zero and a 60 MiB file (a valid catalogue padded with zeros) must
  // each fail within two seconds. So the type and size must be checked before any reading.
  DiretorioTemporario dir;
  const std::string fifo = dir.Arquivo("fifo.cds");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir.Arquivo("zero.cds");
  // The link is followed, so the file counts as a device, not a regular file.
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string grande = dir.Arquivo("grande.cds");
  {
    std::string dados = EscreveCatalogoBinario(RegistrosExemplo());
    dados.resize(60u * 1024 * 1024, '\0');
    GravaArquivo(grande, dados);
  }
  for (const std::string& caminho : {fifo, zero, grande}) {
    const auto inicio = std::chrono::steady_clock::now();
    try {
      CarregaCatalogo(caminho);
      ADD_FAILURE() << "esperava ErroCatalogo para " << caminho;
    } catch (const ErroCatalogo& e) {
      EXPECT_NE(std::string(e.what()).find(caminho), std::string::npos) << e.what();
      if (caminho == grande) EXPECT_NE(std::string(e.what()).find("grande demais"), std::string::npos) << e.what();
      else EXPECT_NE(std::string(e.what()).find("não é um arquivo comum"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2)) << caminho;
  }
}

// The largest catalogue the reader takes, full of rows, is read with memory
// bounded by a small multiple of its size (measured in a child process).
TEST(Catalogo, TheLargestAcceptedCatalogueTakesBoundedMemory) {
  DiretorioTemporario dir;
  const std::string arquivo = dir.Arquivo(kNome);
  const std::vector<RegistroBase> exemplo = RegistrosExemplo();
  std::vector<RegistroBase> muitos;
  std::string dados;
  // Doubles the sample until its XML exceeds 4 MiB and keeps the last size below that. This is
  // taken as the largest catalogue the reader accepts.
  for (int n = 1;; n *= 2) {
    muitos.clear();
    for (int i = 0; i < n; ++i) muitos.insert(muitos.end(), exemplo.begin(), exemplo.end());
    std::string d = EscreveCatalogoXml(muitos, {});
    if (d.size() > 4u * 1024 * 1024) break;
    dados = std::move(d);
  }
  GravaArquivo(arquivo, dados);
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  // The file is read in a child process so that ru_maxrss measures only that load. The child sends
  // the row count (-1 on any exception) and its peak memory through the pipe. It leaves with
  // _exit, skipping the test framework's cleanup.
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    close(tubo[0]);
    long linhas = -1;
    try {
      linhas = static_cast<long>(CarregaCatalogo(arquivo).size());
    } catch (...) {
    }
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    const long valores[2] = {linhas, r.ru_maxrss};
    (void)!write(tubo[1], valores, sizeof valores);
    _exit(0);
  }
  close(tubo[1]);
  long valores[2] = {0, 0};
  ASSERT_EQ(read(tubo[0], valores, sizeof valores), static_cast<ssize_t>(sizeof valores));
  close(tubo[0]);
  waitpid(filho, nullptr, 0);
  EXPECT_GT(valores[0], 1000) << dados.size() << " bytes";
  // ru_maxrss is in KiB on Linux, so the limit is 200 MiB. More than 1000 rows proves the file was
  // really read.
  EXPECT_LT(valores[1], 200L * 1024) << "KiB de memória para " << dados.size() << " bytes";
}

}  // namespace
}  // namespace zyl::support
