/*
 * Brings the schema of the target connection (Database2) up to the reference (Database1), then
 * reconnects the target and runs the reference-data operations of DadosReferencia as steps 8 to
 * 15. Each schema step lists objects from the reference, looks each one up in the target with a
 * prepared query, and executes a generated DDL statement only when the object is missing. A
 * failure is logged and the loop moves on to the next object. Prepared lookups are cached by key
 * in preparadas_ while the outermost Sessao lives, and nested helpers share that cache. Keys and
 * foreign keys whose names begin with INTEG are matched by their columns instead of by name.
 */
#include "schema/estrutura.h"

#include <cctype>

#include "schema/tipos.h"
#include "support/utils.h"

namespace zyl::schema {

using support::Trim;

namespace {

// ---------------------------------------------------------------------------
// Queries. Lists are read from the reference (Database1), lookups from the
// target (Database2).

// Step 1.
constexpr const char* kTDOM1 =
    "select * from RDB$FIELDS where RDB$SYSTEM_FLAG <> 1 AND RDB$FIELD_NAME NOT LIKE 'RDB$%' order BY "
    "RDB$FIELD_NAME";
// The single parameter is bound at position 0 with the trimmed name read from the reference.
constexpr const char* kSqlDominio =
    "SELECT * FROM RDB$FIELDS FLD WHERE FLD.RDB$FIELD_NAME = :DOMINIO ORDER BY FLD.RDB$FIELD_NAME";

// Step 2.
constexpr const char* kTAB1 =
    "SELECT RDB$RELATION_NAME,RDB$OWNER_NAME,RDB$DESCRIPTION FROM RDB$RELATIONS\n"
    "WHERE RDB$RELATION_NAME NOT IN (\n"
    "SELECT RDB$VIEW_NAME FROM RDB$VIEW_RELATIONS) AND\n"
    "RDB$RELATION_NAME NOT LIKE 'RDB$%' and RDB$RELATION_NAME NOT LIKE 'MON$%'";
// DEF_NATIVE and NULLS1 are the column's own default and NOT NULL flag, which DefinicaoCampo
// reads; DEF_DOM and NULLS2 belong to the domain. Rows come in field-position order, so CREATE
// TABLE keeps the reference's column order.
constexpr const char* kTCAMPOS1 =
    "SELECT A.RDB$FIELD_NAME, A.RDB$FIELD_SOURCE,B.RDB$FIELD_TYPE, B.RDB$SEGMENT_LENGTH, "
    "B.RDB$FIELD_SUB_TYPE,B.RDB$FIELD_LENGTH,B.RDB$FIELD_SCALE, B.RDB$DEFAULT_SOURCE "
    "DEF_DOM,A.RDB$DEFAULT_SOURCE DEF_NATIVE, A.RDB$NULL_FLAG NULLS1, B.RDB$NULL_FLAG NULLS2, "
    "B.RDB$SYSTEM_FLAG, B.RDB$DIMENSIONS, B.RDB$CHARACTER_LENGTH, B.RDB$FIELD_PRECISION, "
    "B.RDB$CHARACTER_SET_ID, B.RDB$COLLATION_ID FROM RDB$RELATION_FIELDS A, RDB$FIELDS B WHERE "
    "A.RDB$RELATION_NAME = :TABELA AND A.RDB$FIELD_SOURCE = B.RDB$FIELD_NAME ORDER BY "
    "A.RDB$RELATION_NAME, RDB$FIELD_POSITION";
constexpr const char* kSqlTabela = "SELECT REL.* FROM RDB$RELATIONS REL WHERE REL.RDB$RELATION_NAME = :TABELA ";
// TABELA is bound at position 0 and CAMPO at position 1, and AtualizaTabelas sets them in that
// order.
constexpr const char* kSqlCampo =
    "SELECT A.RDB$FIELD_NAME FROM RDB$RELATION_FIELDS A WHERE  A.RDB$RELATION_NAME = :TABELA AND "
    "A.RDB$FIELD_NAME = :CAMPO";

// A fixed creation statement for one table that EhTabelaCompl accepts; CriaTabelaCompl looks it up
// by exact name.
struct TabelaCompl {
  const char* nome;
  const char* sql;
};
// Each statement creates only the key columns and the primary key. An existing table of this kind
// gets no columns added by step 2. The DCODEMPRESA domain must already exist in the target, which
// is why step 1 runs first.
constexpr TabelaCompl kCriacaoCompl[] = {
    {"TPRODCOMPL",
     "CREATE TABLE TPRODCOMPL (CODEMPRESA DCODEMPRESA NOT NULL, CODPRD VARCHAR(30) NOT NULL,CONSTRAINT "
     "\"PKTPRDCOMPL\" PRIMARY KEY (CODPRD,CODEMPRESA))"},
    {"TMOVCOMPL",
     "CREATE TABLE TMOVCOMPL (IDMOV INTEGER NOT NULL,CODEMPRESA DCODEMPRESA NOT NULL, CONSTRAINT "
     "\"PKTMOVCOMPL\" PRIMARY KEY (IDMOV,CODEMPRESA))"},
    {"TMOVITENSCOMPL",
     "CREATE TABLE TMOVITENSCOMPL (CODEMPRESA DCODEMPRESA NOT NULL,IDMOV INTEGER NOT NULL,NSEQ INTEGER NOT "
     "NULL, CONSTRAINT \"PKTMOVITENSCOMPL\" PRIMARY KEY (IDMOV,NSEQ,CODEMPRESA))"},
    {"TLOTECOMPL",
     "CREATE TABLE TLOTECOMPL (NUMLOTE VARCHAR(10) NOT NULL,SAFRA VARCHAR(4) NOT NULL,CODEMPRESA DCODEMPRESA "
     "NOT NULL, CONSTRAINT \"PKTLOTECOMPL\" PRIMARY KEY (NUMLOTE,SAFRA,CODEMPRESA))"},
    {"FCFOCOMPL",
     "CREATE TABLE FCFOCOMPL (CODEMPRESA DCODEMPRESA NOT NULL,CODCFO VARCHAR(15) NOT NULL, CONSTRAINT "
     "\"PKFCFOCOMPL\" PRIMARY KEY (CODCFO,CODEMPRESA))"},
    {"FOBJETOSCOMPL",
     "CREATE TABLE FOBJETOSCOMPL (IDOBJETO INTEGER NOT NULL,CODEMPRESA DCODEMPRESA NOT NULL, CONSTRAINT "
     "\"PKFOBJETOSCOMPL\" PRIMARY KEY (\"IDOBJETO\",\"CODEMPRESA\"))"},
    {"TCNTCOMPL",
     "CREATE TABLE TCNTCOMPL (IDCNT INTEGER NOT NULL,CODEMPRESA DCODEMPRESA NOT NULL, CONSTRAINT "
     "\"PK_TCNTCOMPL\" PRIMARY KEY (\"IDCNT\",\"CODEMPRESA\"))"},
    {"TVENDEDORCOMPL",
     "CREATE TABLE TVENDEDORCOMPL (CODVEN VARCHAR(16) NOT NULL,CODEMPRESA DCODEMPRESA NOT NULL, CONSTRAINT "
     "\"PK_TVENDEDORCOMPL\" PRIMARY KEY (\"CODVEN\",\"CODEMPRESA\"))"},
    {"TTRANSPCOMPL",
     "CREATE TABLE TTRANSPCOMPL (CODTRANSP VARCHAR(5) NOT NULL,CODEMPRESA DCODEMPRESA NOT NULL, CONSTRAINT "
     "\"PK_TTRANSPCOMPL\" PRIMARY KEY (\"CODTRANSP\",\"CODEMPRESA\"))"},
};

// Keys (primary and unique).
constexpr const char* kQPRIMARY1 =
    "SELECT * FROM RDB$RELATION_CONSTRAINTS RELC WHERE   (RELC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' OR  "
    "RELC.RDB$CONSTRAINT_TYPE = 'UNIQUE') AND  RELC.RDB$RELATION_NAME = :TABELA ORDER BY "
    "RELC.RDB$CONSTRAINT_NAME";
// INDICE (the constraint name) is bound at position 0 and TABELA at position 1.
constexpr const char* kSqlChave =
    "SELECT * FROM RDB$RELATION_CONSTRAINTS RELC WHERE (RELC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' OR "
    "RELC.RDB$CONSTRAINT_TYPE = 'UNIQUE') AND RELC.RDB$CONSTRAINT_NAME = :INDICE AND RELC.RDB$RELATION_NAME = "
    ":TABELA ";
// Keys of one type on one table of the target, for keys whose names the
// server generated (compared by their columns).
constexpr const char* kSqlChavesDaTabela =
    "SELECT RELC.RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS RELC WHERE RELC.RDB$CONSTRAINT_TYPE = :TIPO "
    "AND RELC.RDB$RELATION_NAME = :TABELA";
// Segments come in position order, so the comma-joined lists built by CamposIndice depend on
// column order: "A,B" and "B,A" do not compare equal.
constexpr const char* kQCHAVES =
    "SELECT * FROM RDB$INDEX_SEGMENTS SEG WHERE SEG.RDB$INDEX_NAME = :INDEXNAME ORDER BY "
    "SEG.RDB$FIELD_POSITION";
// Tables that never receive a key from the synchronisation.
constexpr const char* kSemChaves[] = {"RB_FOLDER", "RB_ITEM", "RB_FIELD", "RB_JOIN"};

// Step 3.
constexpr const char* kContaIndices =
    "SELECT COUNT(*) as TOTAL FROM RDB$INDICES IDX JOIN RDB$RELATIONS RELC ON IDX.RDB$RELATION_NAME = "
    "RELC.RDB$RELATION_NAME  WHERE (RELC.RDB$SYSTEM_FLAG <> 1 OR RELC.RDB$SYSTEM_FLAG IS NULL) AND  NOT "
    "EXISTS (SELECT * FROM RDB$RELATION_CONSTRAINTS RC  WHERE RC.RDB$INDEX_NAME = IDX.RDB$INDEX_NAME)";
// Indices that back a constraint are left out because steps 2 and 4 handle them. kContaIndices
// counts the same set of rows to size the item bar.
constexpr const char* kQINDICES1 =
    "SELECT IDX.RDB$RELATION_NAME, IDX.RDB$INDEX_NAME, IDX.RDB$UNIQUE_FLAG,\n"
    "       IDX.RDB$INDEX_TYPE \n"
    "FROM RDB$INDICES IDX JOIN RDB$RELATIONS RELC ON\n"
    "  IDX.RDB$RELATION_NAME = RELC.RDB$RELATION_NAME\n"
    "WHERE (RELC.RDB$SYSTEM_FLAG <> 1 OR RELC.RDB$SYSTEM_FLAG IS NULL) AND\n"
    "  NOT EXISTS (SELECT * FROM RDB$RELATION_CONSTRAINTS RC \n"
    "    WHERE RC.RDB$INDEX_NAME = IDX.RDB$INDEX_NAME)\n"
    "ORDER BY IDX.RDB$RELATION_NAME, IDX.RDB$INDEX_NAME";
// Applies the same filters as kQINDICES1 to the target, so only a plain index of that name counts
// as present.
constexpr const char* kSqlIndice =
    "SELECT IDX.RDB$RELATION_NAME, IDX.RDB$INDEX_NAME, IDX.RDB$UNIQUE_FLAG,IDX.RDB$INDEX_TYPE FROM "
    "RDB$INDICES IDX JOIN RDB$RELATIONS RELC ON IDX.RDB$RELATION_NAME = RELC.RDB$RELATION_NAME  WHERE "
    "IDX.RDB$INDEX_NAME=:INDEX_NAME AND (RELC.RDB$SYSTEM_FLAG <> 1 OR RELC.RDB$SYSTEM_FLAG IS NULL) AND  NOT "
    "EXISTS (SELECT * FROM RDB$RELATION_CONSTRAINTS RC  WHERE RC.RDB$INDEX_NAME = IDX.RDB$INDEX_NAME)ORDER BY "
    "IDX.RDB$RELATION_NAME, IDX.RDB$INDEX_NAME";

// Step 4.
constexpr const char* kQFOREIGN1 =
    "SELECT REFC.RDB$UPDATE_RULE REFC_UPDATE_RULE, REFC.RDB$DELETE_RULE REFC_DELETE_RULE, "
    "RELC1.RDB$RELATION_NAME RELC1_RELATION_NAME, RELC2.RDB$RELATION_NAME RELC2_RELATION_NAME, "
    "RELC1.RDB$INDEX_NAME RELC1_INDEX_NAME, RELC1.RDB$CONSTRAINT_NAME RELC1_CONSTRAINT_NAME, "
    "RELC2.RDB$INDEX_NAME RELC2_INDEX_NAME FROM RDB$REF_CONSTRAINTS REFC, RDB$RELATION_CONSTRAINTS RELC1, "
    "RDB$RELATION_CONSTRAINTS RELC2 WHERE RELC1.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND "
    "REFC.RDB$CONST_NAME_UQ = RELC2.RDB$CONSTRAINT_NAME AND REFC.RDB$CONSTRAINT_NAME = "
    "RELC1.RDB$CONSTRAINT_NAME AND (RELC2.RDB$CONSTRAINT_TYPE = 'UNIQUE' OR RELC2.RDB$CONSTRAINT_TYPE = "
    "'PRIMARY KEY') ORDER BY RELC1.RDB$RELATION_NAME, RELC1.RDB$CONSTRAINT_NAME";
// Matches by constraint name alone, so a foreign key of that name on any table of the target
// counts as present.
constexpr const char* kSqlChaveExterna =
    "SELECT REFC.RDB$UPDATE_RULE REFC_UPDATE_RULE, RELC1.RDB$CONSTRAINT_NAME RELC1_CONSTRAINT_NAME FROM "
    "RDB$REF_CONSTRAINTS REFC, RDB$RELATION_CONSTRAINTS RELC1 WHERE  REFC.RDB$CONSTRAINT_NAME = :INDICE AND  "
    "RELC1.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND  REFC.RDB$CONSTRAINT_NAME = RELC1.RDB$CONSTRAINT_NAME  "
    "ORDER BY RELC1.RDB$RELATION_NAME, RELC1.RDB$CONSTRAINT_NAME";
// Foreign keys of the target from one table to another, for foreign keys
// whose names the server generated (compared by their columns).
constexpr const char* kSqlChavesExternasEntre =
    "SELECT RELC1.RDB$INDEX_NAME RELC1_INDEX_NAME, RELC2.RDB$INDEX_NAME RELC2_INDEX_NAME FROM "
    "RDB$REF_CONSTRAINTS REFC JOIN RDB$RELATION_CONSTRAINTS RELC1 ON REFC.RDB$CONSTRAINT_NAME = "
    "RELC1.RDB$CONSTRAINT_NAME JOIN RDB$RELATION_CONSTRAINTS RELC2 ON REFC.RDB$CONST_NAME_UQ = "
    "RELC2.RDB$CONSTRAINT_NAME WHERE RELC1.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND RELC1.RDB$RELATION_NAME = "
    ":TABELA AND RELC2.RDB$RELATION_NAME = :REFERENCIADA";

// Step 5.
constexpr const char* kQGEN1 =
    "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE (RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG <> 1) "
    "ORDER BY RDB$GENERATOR_NAME";
constexpr const char* kSqlGerador =
    "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :GEN AND (RDB$SYSTEM_FLAG IS "
    "NULL OR RDB$SYSTEM_FLAG <> 1)";

// Step 6.
constexpr const char* kQFUNC1 =
    "SELECT * FROM RDB$FUNCTIONS\n"
    "where RDB$FUNCTION_NAME not like 'RDB$%'\n"
    "ORDER BY RDB$FUNCTION_NAME";
// Every argument row is returned, including the return value, which AtualizaFuncoes separates out
// by comparing positions with RDB$RETURN_ARGUMENT.
constexpr const char* kQFUNCARQS =
    "SELECT * FROM RDB$FUNCTION_ARGUMENTS  WHERE \n"
    " :FUNCAO = RDB$FUNCTION_NAME \n"
    " ORDER BY RDB$ARGUMENT_POSITION";
constexpr const char* kSqlFuncao = "SELECT * FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = :NOME ";

// Step 7.
constexpr const char* kQVIEWS1 =
    "SELECT RDB$RELATION_NAME, RDB$OWNER_NAME, RDB$VIEW_SOURCE\n"
    "FROM RDB$RELATIONS WHERE \n"
    "(RDB$SYSTEM_FLAG <> 1 OR RDB$SYSTEM_FLAG IS NULL) AND \n"
    "NOT RDB$VIEW_BLR IS NULL AND \n"
    "RDB$FLAGS = 1 ORDER BY RDB$RELATION_ID";
// Gives the column list written in parentheses after CREATE VIEW, in position order.
constexpr const char* kQVIEWCOL =
    "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS\n"
    "WHERE RDB$RELATION_NAME = :VIEW\n"
    "ORDER BY RDB$FIELD_POSITION";
// A view is present in the target when its name is taken there.
constexpr const char* kSqlVisao = "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :VISAO";

// rfind starting at position 0 can only match at the start, so this is a prefix test: "INTEG_5"
// with "INTEG" gives true, "XINTEG" gives false.
bool ComecaCom(const std::string& texto, const char* prefixo) { return texto.rfind(prefixo, 0) == 0; }

// Narrows the cursor's integer to 32 bits for the type helpers.
int32_t Inteiro(const db::Cursor& c, const char* coluna) { return static_cast<int32_t>(c.inteiro(coluna)); }

// Column definition of the current row of the column list: name, type (the
// domain, or the rendered native type), own default and own NOT NULL. In a
// CREATE TABLE statement the name goes in double quotes.
std::string DefinicaoCampo(const db::Cursor& c, bool entreAspas) {
  std::string nome = Trim(c.texto("rdb$Field_Name"));
  if (entreAspas) nome = "\"" + nome + "\"";
  std::string fonte = c.texto("rdb$Field_Source");
  std::string tipo;
  // A source not starting with RDB$ is a user domain and is written by name. Otherwise the column
  // has an implicit system domain, and its native type is rendered from the joined RDB$FIELDS
  // columns.
  if (fonte.substr(0, 4) != "RDB$") {
    tipo = Trim(fonte);
  } else {
    tipo = TipoCampo(Inteiro(c, "RDB$FIELD_TYPE"), Inteiro(c, "RDB$FIELD_SUB_TYPE"), Inteiro(c, "RDB$FIELD_SCALE"),
                     Inteiro(c, "RDB$CHARACTER_LENGTH"), Inteiro(c, "RDB$FIELD_PRECISION"),
                     Inteiro(c, "RDB$SEGMENT_LENGTH"));
    // A BLOB keeps its sub-type (a text BLOB must not become a binary one),
    // written as for domains.
    if (tipo == "BLOB")
      tipo += " SUB_TYPE " + std::to_string(c.inteiro("RDB$FIELD_SUB_TYPE")) + " SEGMENT SIZE " +
              std::to_string(c.inteiro("RDB$SEGMENT_LENGTH"));
  }
  std::string def = nome + " " + tipo;
  // The column's stored default source is appended as stored. The domain's default (DEF_DOM) is
  // not written because it comes with the domain.
  if (!c.nulo("DEF_NATIVE")) def += "  " + Trim(c.texto("DEF_NATIVE"));
  // Only the column's own flag is checked; a NOT NULL on the domain is carried by the domain
  // itself.
  if (c.inteiro("NULLS1") == 1) def += " NOT NULL";
  return def;
}

// Type text of an external-function argument.
std::string TextoArgumento(const db::Cursor& c) {
  // For the three listed type codes, the length comes from RDB$FIELD_LENGTH and is written in
  // parentheses after NomeTipoFirebird's name. Every other type goes through TipoCampo, with
  // RDB$FIELD_LENGTH as its last argument.
  int32_t tipo = Inteiro(c, "RDB$FIELD_TYPE");
  if (tipo == 14 || tipo == 37 || tipo == 40)
    return NomeTipoFirebird(tipo) + "(" + std::to_string(c.inteiro("RDB$FIELD_LENGTH")) + ")";
  return TipoCampo(tipo, Inteiro(c, "RDB$FIELD_SUB_TYPE"), Inteiro(c, "RDB$FIELD_SCALE"),
                   Inteiro(c, "RDB$CHARACTER_LENGTH"), Inteiro(c, "RDB$FIELD_PRECISION"),
                   Inteiro(c, "RDB$FIELD_LENGTH"));
}

}  // namespace

// Searching for the name wrapped in single quotes stops partial matches: "TMOV" does not match
// inside "'TMOVCOMPL'". The comparison is case-sensitive.
bool EhTabelaCompl(const std::string& Tabela) {
  return std::string(refdata::kTabelasCompl).find("'" + Tabela + "'") != std::string::npos;
}

// Any constraint name starting with INTEG is treated as server-generated, e.g. INTEG_27.
bool NomeGerado(const std::string& Constraint) { return ComecaCom(Constraint, "INTEG"); }

// ---------------------------------------------------------------------------

class Estrutura::Sessao {
 public:
  // The first Sessao on an Estrutura with no cache creates the map and owns it. Nested ones, such
  // as those in CamposIndice called from CriaChavesPrimarias inside AtualizaTabelas, find the map
  // and leave it alone. Preparada dereferences preparadas_, so it must be called while some Sessao
  // is alive.
  explicit Sessao(Estrutura& e) : e_(e), dona_(!e.preparadas_) {
    if (dona_) e_.preparadas_ = std::make_unique<std::map<std::string, db::Consulta>>();
  }
  ~Sessao() {
    // Only the owner frees the map, which destroys every cached query; each later step therefore
    // prepares its own again.
    if (dona_) e_.preparadas_.reset();
  }
  Sessao(const Sessao&) = delete;
  Sessao& operator=(const Sessao&) = delete;

 private:
  Estrutura& e_;
  bool dona_;
};

Estrutura::Estrutura(run::Servicos& s) : s_(s), ref_(s) {}
Estrutura::~Estrutura() = default;

// The cache is keyed by name only. The first call for a key fixes its connection and SQL, and
// later calls with other arguments return that same query, which is why QCHAVES1 and QCHAVES2 are
// separate keys. std::map insertions do not invalidate references, so callers can keep their
// references while helpers add entries.
db::Consulta& Estrutura::Preparada(const std::string& chave, db::Conexao& conexao, const char* sql) {
  auto it = preparadas_->find(chave);
  if (it == preparadas_->end()) it = preparadas_->emplace(chave, db::Consulta(conexao, sql)).first;
  return it->second;
}

// Advances the step bar and resets the item bar to 0; the item bar is shown only when asked.
void Estrutura::IniciaPasso(const char* cabecalho, bool mostraBarraItens) {
  s_.AvancaPasso();
  s_.MostraCabecalho(cabecalho);
  s_.PosicaoItens(0);
  if (mostraBarraItens) s_.MostraBarraItens();
  s_.ProcessaMensagens();
}

// Counts the rows before opening the cursor so the item bar gets its maximum. A null header leaves
// the current header unchanged.
db::Cursor Estrutura::AbreLista(db::Consulta& lista, const char* cabecalho, const char* log) {
  const int32_t total = s_.ContaRegistros(lista);
  db::Cursor c = lista.abre();
  if (cabecalho) s_.MostraCabecalho(cabecalho);
  s_.AddLog(log);
  s_.BarraItens(total, 0);
  s_.ProcessaMensagens();
  return c;
}

// Sets the bar to contador+1, then increments. With contador starting at 1, the first item puts
// the bar at 2 and leaves contador at 2.
void Estrutura::ProximoItem(int& contador) {
  s_.PosicaoItens(contador + 1);
  ++contador;
  s_.ProcessaMensagens();
}

// Writes three log lines: the caller's message, the SQL, and the prefix followed by s_.VErro_SQL.
void Estrutura::RegistraFalha(const std::string& linhaErro, const std::string& sql, const char* prefixoErro) {
  s_.AddLog(linhaErro);
  s_.AddLog(">>>>>SQL Executado: " + sql);
  s_.AddLog(prefixoErro + s_.VErro_SQL);
}

// ---------------------------------------------------------------------------
// The pipeline

void Estrutura::AtualizaEstrutura() {
  // Sizes the step bar before any step advances it.
  s_.BarraPassos(13, 0);

  // The order matters: tables and their keys need the domains, and indices and foreign keys need
  // the columns and referenced keys created before them.
  AtualizaDominios();
  AtualizaTabelas();
  AtualizaIndices();
  AtualizaChavesExternas();
  AtualizaGeradores();
  AtualizaFuncoes();
  AtualizaVisoes();

  s_.MostraCabecalho("Reconectando Base de Dados...");
  s_.AddLog("Reconectando Base de Dados...");
  s_.ProcessaMensagens();
  s_.Database2.fecha();
  s_.Database2.abre();

  // One reference-data step: its header, log text, starting item-bar position and the
  // DadosReferencia member to call on ref_.
  struct Passo {
    const char* cabecalho;
    const char* log;
    int posicaoItens;
    void (refdata::DadosReferencia::*operacao)();
  };
  static const Passo kPassos[] = {
      {"8 - Atualizando Tabelas do Gerador RB", "Atualizando Tabelas do Gerador...", 0,
       &refdata::DadosReferencia::AtualizaRBTable},
      {"9 - Atualizando Campos do Gerador de Relatório...", "Atualizando Campos do Gerador...", 0,
       &refdata::DadosReferencia::AtualizaRBField},
      {"10 - Atualizando Opções de Acesso...", "Atualizando Opções de Acesso...", 0,
       &refdata::DadosReferencia::AtualizaOpcoesAcesso},
      {"11 - Atualizando Ações de Impressão...", "Atualizando Ações de Impressão...", 100,
       &refdata::DadosReferencia::AtualizaAcoesImpressao},
      {"12 - Atualizando Ações do PDV...", "Atualizando Ações do PDV...", 100,
       &refdata::DadosReferencia::AtualizaAcoesPDV},
      {"13 - Atualizando Parâmetros...", "Atualizando Parâmetros...", 100,
       &refdata::DadosReferencia::InsereParametros},
      {"14 - Atualizando Mensagens Genéricas...", "Atualizando Mensagens Genéricas...", 100,
       &refdata::DadosReferencia::CopiaMensagensGenericas},
      {"15 - Atualizando Modelos de Documento", "Atualizando Modelos de Documento...", 0,
       &refdata::DadosReferencia::AtualizaModelosDocumento},
  };
  for (const auto& p : kPassos) {
    s_.MostraCabecalho(p.cabecalho);
    s_.AddLog(p.log);
    s_.AvancaPasso();
    s_.PosicaoItens(p.posicaoItens);
    // For these two operations only, the step bar is reset from ProgressUpdate's maximum and
    // position before the call.
    if (p.operacao == &refdata::DadosReferencia::InsereParametros ||
        p.operacao == &refdata::DadosReferencia::CopiaMensagensGenericas)
      s_.BarraPassos(s_.ProgressUpdate.maximo, s_.ProgressUpdate.posicao);
    s_.ProcessaMensagens();
    (ref_.*p.operacao)();
  }
}

// ---------------------------------------------------------------------------
// Step 1: domains

void Estrutura::AtualizaDominios() {
  Sessao sessao(*this);
  IniciaPasso("1 - Atualizando Domínios (DOMAIN)", true);
  db::Consulta tdom1(s_.Database1, kTDOM1);
  db::Cursor lista = AbreLista(tdom1, nullptr, "Atualizando Domínios...");
  bool tem = lista.proxima();
  int contador = 1;

  db::Consulta& sqlDominio = Preparada("SqlDominio", s_.Database2, kSqlDominio);
  while (tem) {
    // The name is trimmed, and the DDL uses it without quotes. Unlike the TipoCompleto version,
    // this statement carries no character set or collation.
    std::string nome = Trim(lista.texto("RDB$FIELD_NAME"));
    sqlDominio.define(0, nome);
    if (sqlDominio.vazia()) {
      int32_t subTipo = Inteiro(lista, "RDB$FIELD_SUB_TYPE");
      int32_t segmento = Inteiro(lista, "RDB$SEGMENT_LENGTH");
      std::string tipo = TipoCampo(Inteiro(lista, "RDB$FIELD_TYPE"), subTipo, Inteiro(lista, "RDB$FIELD_SCALE"),
                                   Inteiro(lista, "RDB$CHARACTER_LENGTH"), Inteiro(lista, "RDB$FIELD_PRECISION"),
                                   segmento);
      // Example: sub-type 1 with segment 80 gives "BLOB SUB_TYPE 1 SEGMENT SIZE 80".
      if (tipo == "BLOB")
        tipo += " SUB_TYPE " + std::to_string(subTipo) + " SEGMENT SIZE " + std::to_string(segmento);
      std::string sql = "CREATE DOMAIN " + nome + " " + tipo;
      if (!lista.nulo("RDB$DEFAULT_SOURCE")) sql += " " + Trim(lista.texto("RDB$DEFAULT_SOURCE"));
      if (lista.inteiro("RDB$NULL_FLAG") == 1) sql += " NOT NULL";
      if (!lista.nulo("RDB$VALIDATION_SOURCE")) sql += " " + Trim(lista.texto("RDB$VALIDATION_SOURCE"));

      s_.MostraStatus("Criando DOMAIN " + nome);
      s_.AddLog("Criando DOMAIN " + nome);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Dominio " + nome, sql);
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}

// ---------------------------------------------------------------------------
// Step 2: tables and columns

void Estrutura::AtualizaTabelas() {
  Sessao sessao(*this);
  IniciaPasso("2 - Selecionando Tabelas (TABLES)", true);
  db::Consulta tab1(s_.Database1, kTAB1);
  db::Cursor lista = AbreLista(tab1, "Atualizando Tabelas (TABLES)", "Atualizando Tabelas...");
  bool tem = lista.proxima();
  int contador = 1;

  db::Consulta tcampos1(s_.Database1, kTCAMPOS1);
  db::Consulta& sqlTabela = Preparada("SqlTabela", s_.Database2, kSqlTabela);
  db::Consulta& sqlCampo = Preparada("SqlCampo", s_.Database2, kSqlCampo);
  while (tem) {
    // The untrimmed name is kept for ALTER TABLE and for CriaChavesPrimarias, which trims it
    // itself; CREATE TABLE uses the trimmed name.
    const std::string lido = lista.texto("RDB$RELATION_NAME");
    const std::string tabela = Trim(lido);
    sqlTabela.define(0, tabela);
    const bool existe = !sqlTabela.vazia();
    // There are four cases. An existing ordinary table gets its missing columns and then its keys.
    // A missing table of this kind gets its fixed statement. Any other missing table gets a full
    // CREATE TABLE and its keys. An existing table of this kind is left untouched.
    const bool compl_ = EhTabelaCompl(tabela);

    if (existe && !compl_) {
      tcampos1.define(0, tabela);
      db::Cursor campos = tcampos1.abre();
      while (campos.proxima()) {
        std::string campo = Trim(campos.texto("rdb$Field_Name"));
        sqlCampo.define(0, tabela);
        sqlCampo.define(1, campo);
        // A column found by name is skipped, even if its type differs from the reference.
        if (!sqlCampo.vazia()) continue;
        std::string sql = "ALTER TABLE " + lido + " ADD " + DefinicaoCampo(campos, false);
        s_.MostraStatus("Criando Campo " + campo + " na Tabela " + tabela);
        s_.AddLog("Criando Campo " + campo + " na Tabela " + tabela);
        if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Campo " + campo, sql);
      }
      campos.fecha();
      CriaChavesPrimarias(lido);
    } else if (!existe && compl_) {
      CriaTabelaCompl(tabela);
    } else if (!existe) {
      tcampos1.define(0, tabela);
      db::Cursor campos = tcampos1.abre();
      std::string sql = "CREATE TABLE " + tabela + " (";
      s_.MostraStatus("Criando Tabela " + tabela + "...");
      s_.ProcessaMensagens();
      while (campos.proxima()) sql += DefinicaoCampo(campos, true) + ",";
      // Drops the comma after the last column: columns A and B give "CREATE TABLE T (A ...,B ...,"
      // and then "CREATE TABLE T (A ...,B ...)".
      sql.pop_back();
      sql += ")";
      s_.AddLog("Criando Tabela " + tabela);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Tabela " + tabela, sql);
      campos.fecha();
      CriaChavesPrimarias(lido);
    }

    tem = lista.proxima();
    ProximoItem(contador);
  }
  lista.fecha();
  // Newly created tables and columns are committed together here; keys commit separately inside
  // CriaChavesPrimarias.
  s_.CommitWork();
}

// If the name has no entry in kCriacaoCompl, nothing is executed, although the log and status
// lines have already been written.
void Estrutura::CriaTabelaCompl(const std::string& Tabela) {
  s_.AddLog("Criando Tabela " + Tabela + "...");
  s_.MostraStatus("Criando Tabela " + Tabela + "...");
  for (const auto& t : kCriacaoCompl) {
    if (Tabela != t.nome) continue;
    std::string sql = t.sql;
    if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Tabela " + Tabela, sql);
    return;
  }
}

// ---------------------------------------------------------------------------
// Primary and unique keys

std::string Estrutura::CamposIndice(const std::string& NomeIndice, int Base) {
  // Base 1 reads the reference; any other value reads the target. Columns are joined with commas
  // and no spaces, e.g. CODPRD then CODEMPRESA gives "CODPRD,CODEMPRESA". An index with no
  // segments gives "".
  Sessao sessao(*this);
  db::Consulta& q = Base == 1 ? Preparada("QCHAVES1", s_.Database1, kQCHAVES)
                              : Preparada("QCHAVES2", s_.Database2, kQCHAVES);
  q.define(0, NomeIndice);
  std::string r;
  db::Cursor c = q.abre();
  bool tem = c.proxima();
  while (tem) {
    r += Trim(c.texto("RDB$FIELD_NAME"));
    tem = c.proxima();
    if (tem) r += ",";
  }
  return r;
}

// This function opens no Sessao of its own and relies on the caller's. It returns true on the
// first key of that type on the table whose column string equals campos exactly, in the same
// order.
bool Estrutura::ChaveEquivalente(const std::string& tabela, const std::string& tipo, const std::string& campos) {
  db::Consulta& q = Preparada("ChavesDaTabela", s_.Database2, kSqlChavesDaTabela);
  q.define(0, tipo);
  q.define(1, tabela);
  db::Cursor c = q.abre();
  while (c.proxima())
    if (CamposIndice(Trim(c.texto("RDB$INDEX_NAME")), 2) == campos) return true;
  return false;
}

void Estrutura::CriaChavesPrimarias(const std::string& Tabela) {
  Sessao sessao(*this);
  // Callers may pass the untrimmed name read from RDB$RELATIONS.
  const std::string tabela = Trim(Tabela);
  for (const char* t : kSemChaves)
    if (tabela == t) return;

  // The reference list and the target lookup share the session cache, so repeated calls for many
  // tables prepare each query once.
  db::Consulta& qprimary1 = Preparada("QPRIMARY1", s_.Database1, kQPRIMARY1);
  db::Consulta& sqlChave = Preparada("SqlChave", s_.Database2, kSqlChave);
  qprimary1.define(0, tabela);
  db::Cursor lista = qprimary1.abre();
  while (lista.proxima()) {
    const std::string nome = Trim(lista.texto("RDB$CONSTRAINT_NAME"));
    const std::string tipo = Trim(lista.texto("RDB$CONSTRAINT_TYPE"));
    const std::string indice = Trim(lista.texto("RDB$INDEX_NAME"));
    // A name the server generated differs from database to database: such a
    // key is present when the table has one of the same type on the same
    // columns.
    std::string campos;
    // A generated name is checked against the target's keys by column list. A chosen name is
    // checked by name and table, and its columns are read only when it is missing.
    if (NomeGerado(nome)) {
      campos = CamposIndice(indice, 1);
      if (ChaveEquivalente(tabela, tipo, campos)) continue;
    } else {
      sqlChave.define(0, nome);
      sqlChave.define(1, tabela);
      if (!sqlChave.vazia()) continue;
      campos = CamposIndice(indice, 1);
    }

    std::string sql = "ALTER TABLE " + Trim(lista.texto("RDB$RELATION_NAME")) + " ADD ";
    // A generated name is left out, so the target generates its own name instead of copying the
    // reference's.
    if (!NomeGerado(nome)) sql += " CONSTRAINT " + nome;
    // The list query returns only PRIMARY KEY and UNIQUE rows, so one of these two branches
    // applies.
    if (ComecaCom(tipo, "PRIMARY"))
      sql += " PRIMARY KEY ";
    else if (ComecaCom(tipo, "UNIQUE"))
      sql += " UNIQUE ";
    sql += "(" + campos + ")";

    s_.AddLog("Criando Chave Primaria " + nome);
    if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Chave Primaria " + nome, sql);
    // Commits after each key, whether or not the statement succeeded.
    s_.CommitWork();
  }
}

// ---------------------------------------------------------------------------
// Step 3: secondary indices

void Estrutura::AtualizaIndices() {
  Sessao sessao(*this);
  IniciaPasso("3 - Verificando Índices Secundários (INDEX)", false);

  {
    db::Consulta conta(s_.Database1, kContaIndices);
    db::Cursor c = conta.abre();
    // If the count query returns no row, the total is 0. The bar keeps ProgressBar1's current
    // position.
    int32_t total = c.proxima() ? Inteiro(c, "TOTAL") : 0;
    s_.BarraItens(total, s_.ProgressBar1.posicao);
  }
  db::Consulta& sqlIndice = Preparada("SqlIndice", s_.Database2, kSqlIndice);

  db::Consulta qindices1(s_.Database1, kQINDICES1);
  db::Cursor lista = qindices1.abre();
  bool tem = lista.proxima();
  s_.MostraCabecalho("Atualizando Índices Secundários (INDEX)");
  s_.AddLog("Atualizando Indices Secundários...");
  s_.ProcessaMensagens();
  int contador = 1;

  while (tem) {
    const std::string nome = Trim(lista.texto("RDB$INDEX_NAME"));
    const std::string campos = CamposIndice(nome, 1);
    sqlIndice.define(0, nome);
    bool cria = sqlIndice.vazia();
    // An index that exists with a different column string is dropped and recreated. Uniqueness and
    // direction are not compared. Example: reference "A,B" and target "B,A" lead to DROP and
    // CREATE.
    if (!cria && CamposIndice(nome, 2) != campos) {
      cria = true;
      std::string drop = "DROP INDEX " + nome;
      if (!s_.ExecutaSQL(drop, "A")) RegistraFalha("Erro apagando Indice " + nome, drop);
    }
    if (cria) {
      std::string u = lista.inteiro("RDB$UNIQUE_FLAG") == 1 ? " UNIQUE" : "";
      std::string d = lista.inteiro("RDB$INDEX_TYPE") == 1 ? " DESCENDING" : "";
      // Example: a unique descending index gives "CREATE  UNIQUE  DESCENDING INDEX N ON T(A,B)";
      // the extra blanks do not change the statement.
      std::string sql = "CREATE " + std::string(" ") + u + " " + d + " INDEX " + nome + " ON " +
                        Trim(lista.texto("RDB$RELATION_NAME")) + "(" + campos + ")";
      s_.MostraStatus("Criando Indice Secundário " + nome + "...");
      s_.AddLog("Criando Indice Secundário " + nome);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Indice " + nome, sql);
    }
    ProximoItem(contador);
    tem = lista.proxima();
  }
  lista.fecha();
  s_.CommitWork();
}

// ---------------------------------------------------------------------------
// Step 4: foreign keys

bool Estrutura::ChaveExternaEquivalente(const std::string& tabela, const std::string& campos,
                                        const std::string& referenciada, const std::string& camposReferenciados) {
  // Any foreign key between the two tables counts, whatever its name, when both its own and its
  // referenced column strings match.
  db::Consulta& q = Preparada("ChavesExternasEntre", s_.Database2, kSqlChavesExternasEntre);
  q.define(0, tabela);
  q.define(1, referenciada);
  db::Cursor c = q.abre();
  while (c.proxima()) {
    if (CamposIndice(Trim(c.texto("RELC1_INDEX_NAME")), 2) == campos &&
        CamposIndice(Trim(c.texto("RELC2_INDEX_NAME")), 2) == camposReferenciados)
      return true;
  }
  return false;
}

void Estrutura::AtualizaChavesExternas() {
  Sessao sessao(*this);
  IniciaPasso("4 - Verificando Chaves Externas (Foreign Keys)....", false);
  db::Consulta qforeign1(s_.Database1, kQFOREIGN1);
  db::Cursor lista = AbreLista(qforeign1, "Atualizando Chaves Externas (Foreign Keys)...", "Atualizando Chaves Externas...");
  bool tem = lista.proxima();
  int contador = 1;

  db::Consulta& sqlChaveExterna = Preparada("SqlChaveExterna", s_.Database2, kSqlChaveExterna);
  while (tem) {
    const std::string nome = Trim(lista.texto("RELC1_CONSTRAINT_NAME"));
    const std::string tabela = Trim(lista.texto("RELC1_RELATION_NAME"));
    const std::string referenciada = Trim(lista.texto("RELC2_RELATION_NAME"));
    // Foreign keys with names the server generated are compared by their
    // tables and columns, the others by name.
    bool existe;
    std::string campos, camposReferenciados;
    // Reads both column lists only when needed, so a named foreign key that already exists skips
    // the two segment queries.
    auto leCampos = [&] {
      campos = CamposIndice(Trim(lista.texto("RELC1_INDEX_NAME")), 1);
      camposReferenciados = CamposIndice(Trim(lista.texto("RELC2_INDEX_NAME")), 1);
    };
    if (NomeGerado(nome)) {
      leCampos();
      existe = ChaveExternaEquivalente(tabela, campos, referenciada, camposReferenciados);
    } else {
      sqlChaveExterna.define(0, nome);
      existe = !sqlChaveExterna.vazia();
      if (!existe) leCampos();
    }
    if (!existe) {
      std::string sql = "ALTER TABLE " + tabela + " ADD ";
      // The name is written only when it is present and not server-generated; otherwise the target
      // names the constraint itself.
      if (!lista.nulo("RELC1_CONSTRAINT_NAME") && !NomeGerado(nome)) sql += " CONSTRAINT " + nome;
      sql += " FOREIGN KEY (" + campos + ")";
      sql += " REFERENCES " + referenciada;
      sql += " (" + camposReferenciados + ")";
      // A RESTRICT rule is omitted; any other rule, e.g. CASCADE, becomes " ON UPDATE CASCADE".
      // The delete rule below follows the same pattern.
      if (!lista.nulo("REFC_UPDATE_RULE")) {
        std::string regra = Trim(lista.texto("REFC_UPDATE_RULE"));
        if (regra != "RESTRICT") sql += " ON UPDATE " + regra;
      }
      if (!lista.nulo("REFC_DELETE_RULE")) {
        std::string regra = Trim(lista.texto("REFC_DELETE_RULE"));
        if (regra != "RESTRICT") sql += " ON DELETE " + regra;
      }
      s_.MostraStatus("Criando Chave Externa " + nome);
      s_.AddLog("Criando Chave Externa " + nome);
      s_.AddLog(sql);
      // Uses its own error prefix in place of the default one.
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Chave Externa " + nome, sql, "*****Erro : ");
      // Commits after each foreign key it attempts.
      s_.CommitWork();
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}

// ---------------------------------------------------------------------------
// Step 5: generators

void Estrutura::AtualizaGeradores() {
  Sessao sessao(*this);
  IniciaPasso("5 - Selecionado Geradores de Sequência (Generators)", false);
  db::Consulta qgen1(s_.Database1, kQGEN1);
  db::Cursor lista = AbreLista(qgen1, "Atualizando Geradores de Sequência (Generators)", "Atualizando Geradores de Sequência...");
  bool tem = lista.proxima();
  int contador = 1;

  db::Consulta& sqlGerador = Preparada("SqlGerador", s_.Database2, kSqlGerador);
  while (tem) {
    const std::string nome = Trim(lista.texto("RDB$GENERATOR_NAME"));
    sqlGerador.define(0, nome);
    if (sqlGerador.vazia()) {
      // Names the server gives its own generators: RDB$n, SQL$n.
      bool doServidor = (ComecaCom(nome, "RDB$") || ComecaCom(nome, "SQL$")) && nome.size() > 4 &&
                        std::isdigit(static_cast<unsigned char>(nome[4]));
      if (!doServidor) {
        std::string sql = "CREATE GENERATOR " + nome;
        s_.AddLog("Criando Gerador de Sequencia " + nome);
        if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Gerador de Sequencia " + nome, sql);
      }
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}

// ---------------------------------------------------------------------------
// Step 6: external functions

void Estrutura::AtualizaFuncoes() {
  Sessao sessao(*this);
  IniciaPasso("6 - Selecionado Funções Externas (UDF)", false);
  db::Consulta qfunc1(s_.Database1, kQFUNC1);
  db::Cursor lista = AbreLista(qfunc1, "Atualizando Funções Externas (UDF)...", "Atualizando Funções Externas (UDF)...");
  bool tem = lista.proxima();
  int contador = 1;

  db::Consulta& sqlFuncao = Preparada("SqlFuncao", s_.Database2, kSqlFuncao);
  db::Consulta& qfuncarqs = Preparada("QFUNCARQS", s_.Database1, kQFUNCARQS);
  while (tem) {
    const std::string nome = Trim(lista.texto("RDB$FUNCTION_NAME"));
    sqlFuncao.define(0, nome);
    if (sqlFuncao.vazia()) {
      std::string sql = "DECLARE EXTERNAL FUNCTION " + nome;
      // The position of the return argument among the rows of kQFUNCARQS.
      const int64_t retorno = lista.inteiro("RDB$RETURN_ARGUMENT");
      std::string argumentos, retorna;
      qfuncarqs.define(0, nome);
      db::Cursor args = qfuncarqs.abre();
      bool temArg = args.proxima();
      while (temArg) {
        std::string texto = TextoArgumento(args);
        if (args.inteiro("RDB$ARGUMENT_POSITION") == retorno) {
          retorna = "RETURNS " + texto;
          int64_t mecanismo = args.inteiro("RDB$MECHANISM");
          // Mechanism 0 adds BY VALUE, a negative value adds FREE_IT, and a positive value adds
          // nothing.
          if (mecanismo == 0)
            retorna += " BY VALUE ";
          else if (mecanismo < 0)
            retorna += " FREE_IT";
        } else {
          argumentos += " " + texto;
        }
        temArg = args.proxima();
        // A comma is added only once an input argument has been written and another row follows.
        // Example: return at position 0, then inputs A and B, gives " A, B".
        if (temArg && !argumentos.empty()) argumentos += ",";
      }
      args.fecha();
      sql += " " + argumentos;
      sql += " " + retorna;
      sql += " ENTRY_POINT '" + Trim(lista.texto("RDB$ENTRYPOINT")) + "'";
      sql += " MODULE_NAME '" + Trim(lista.texto("RDB$MODULE_NAME")) + "'";
      s_.AddLog("Criando Função " + nome);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Função " + nome, sql);
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}

// ---------------------------------------------------------------------------
// Step 7: views

void Estrutura::AtualizaVisoes() {
  Sessao sessao(*this);
  IniciaPasso("7 - Selecionado Visões....", false);
  db::Consulta qviews1(s_.Database1, kQVIEWS1);
  db::Cursor lista = AbreLista(qviews1, "Atualizando Visões (VIEWS)...", "Atualizando Visões (VIEWS)...");
  bool tem = lista.proxima();
  int contador = 1;

  db::Consulta& qviewcol = Preparada("QVIEWCOL", s_.Database1, kQVIEWCOL);
  db::Consulta& sqlVisao = Preparada("SqlVisao", s_.Database2, kSqlVisao);
  while (tem) {
    const std::string nome = Trim(lista.texto("RDB$RELATION_NAME"));
    // A view whose name the target already knows is left as it is.
    sqlVisao.define(0, nome);
    if (sqlVisao.vazia()) {
      std::string sql = "CREATE VIEW " + nome + " (";
      qviewcol.define(0, nome);
      db::Cursor cols = qviewcol.abre();
      bool temCol = cols.proxima();
      while (temCol) {
        // Column names are appended as read, without trimming.
        sql += cols.texto("RDB$FIELD_NAME");
        temCol = cols.proxima();
        if (temCol) sql += ",";
      }
      cols.fecha();
      // The view's stored source text is appended unchanged after AS.
      sql += " ) AS " + lista.texto("RDB$VIEW_SOURCE");
      s_.AddLog("Criando Visão " + nome);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Visão " + nome, sql);
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}

}  // namespace zyl::schema
