// The post-update steps, in order, each under its version gate, and the
// registration of the complement tables' key fields in the report dictionary.
#include <string>
#include <vector>

#include "fixups/passos.h"
#include "refdata/referencia.h"

namespace zyl::fixups {

namespace {

// Gate kinds for this table. Janela is used by step 14, whose excluded end 10.10.03 is given as
// the entry's last field, after an empty block guard and null words.
constexpr Portao Abaixo = Portao::Abaixo, AteInclusive = Portao::AteInclusive, Janela = Portao::Janela;
// Passed as prefixo to many R steps, so the line carrying the runner's message starts with these
// words instead of the default "*****Erro: ".
constexpr const char* AU = "Erro AfterUpdate-> ";

// Grants every user the two systems when GUSUPERMIS is still empty.
void PreencheGUSUPERMIS(Execucao& x) {
  // User ids are collected first, so the cursor over GUSUARIOS has closed before any insert runs.
  std::vector<std::string> usuarios;
  {
    db::Consulta conta(x.s.Database2, "SELECT COUNT(*) TOT FROM GUSUPERMIS");
    db::Cursor c = conta.abre();
    // Any existing row (a count above 0) leaves the table as it is, so a second run adds nothing.
    // If no row comes back at all, the code goes on as if the table were empty.
    if (c.proxima() && c.inteiro(0) > 0) return;
  }
  {
    // Only the IDUSU column of SELECT * is read, by name.
    db::Consulta q(x.s.Database2, "SELECT * FROM GUSUARIOS");
    db::Cursor c = q.abre();
    while (c.proxima()) usuarios.push_back(c.texto("IDUSU"));
  }
  for (const auto& idusu : usuarios) {
    // Two inserts per user, one per system letter: for example, 3 users give 6 inserts.
    for (const char* sistema : {"E", "F"}) {
      // IDUSU is placed in the SQL unquoted. CONTROLE is ValorControle of "1" + IDUSU + system,
      // e.g. "12E" for user 2 and system E, in step with CODEMPRESA 1. Each insert goes through D,
      // so it is scripted in script-only mode. Step 2 has no guard, so an error propagates out of
      // ExecutaPassos.
      x.D("INSERT INTO GUSUPERMIS (CODEMPRESA,IDUSU,SISTEMA,CONTROLE) Values (1," + idusu + ",'" + sistema + "'," +
          std::to_string(refdata::ValorControle("1" + idusu + sistema)) + ")");
    }
  }
}

// Products without an origin get the national one, unless some fiscal nature
// already uses the imported origin.
void OrigemMercadoria(Execucao& x) {
  // Counts TNATUREZA rows whose ORIGEMMERCADORIA is '1'. Any such row leaves TPRODUTO untouched.
  db::Consulta conta(x.s.Database2,
                     "SELECT COUNT(ORIGEMMERCADORIA) as TOT FROM TNATUREZA WHERE ORIGEMMERCADORIA='1'");
  // Stays 0 when the cursor yields no row, which lets the update run.
  int64_t total = 0;
  {
    // The cursor lives only in this block, so it has closed before the update below.
    db::Cursor c = conta.abre();
    if (c.proxima()) total = c.inteiro("TOT");
  }
  if (total != 0) return;
  // Goes through D. An error throws to step 11's PalavrasMensagem guard, which logs "Erro
  // AfterUpdate->" followed by the message, and the log line below is then skipped.
  x.D("UPDATE TPRODUTO SET ORIGEMMERCADORIA = '0' WHERE ORIGEMMERCADORIA IS NULL");
  x.s.AddLog("AfterUpdate->Atualizando campo ORIGEMMERCADORIA da Tabela TPRODUTO.");
}

}  // namespace

// Built once as a function-local static, like PassosAntes, and returned by reference.
const std::vector<Passo>& PassosDepois() {
  // Step 5's Caixa block guard stops the step at its first error, so PKTPRODIMAGEM is not added
  // back after a failed drop, and the words are logged and shown in a box. Step 9 guards each
  // statement instead, so the rest still runs after one fails. There, Sucesso adds a commit after
  // the SEQUENCIAL update and a log line after each success. Depois ties each DROP to its copy:
  // 0b0111 in step 23 needs statements 0–2; in step 25, 0b00010 needs statement 1 and 0b01000
  // needs statement 3.
  static const std::vector<Passo> passos = {
      {1, Abaixo, "04.01.02", {
           R("ALTER TABLE TPROMITEM DROP CONSTRAINT PK_TPROMITEM", "Erro Tentando Apagar PK_TPROMITEM !!"),
           R("ALTER TABLE TPROMITEM ADD CONSTRAINT PK_TPROMITEM PRIMARY KEY (IDPROMOCAO, CODPRD,CODEMPRESA)",
             "Erro Tentando Criar PK_TPROMITEM !!"),
       }},
      {2, Abaixo, "02.09.02", {Chama(PreencheGUSUPERMIS)}},
      {3, Abaixo, "06.04.03", {D("UPDATE GDEPARTAMENTO SET TIPO='A' WHERE TIPO IS NULL")}},
      {4, Abaixo, "08.05.08", {D("ALTER TABLE GUSUARIOS ALTER EMAILUSERNAME TYPE VARCHAR(50)")}},
      {5, Abaixo, "07.05.03", {
           D("ALTER  TABLE TPRODIMAGEM DROP CONSTRAINT PKTPRODIMAGEM"),
           D("UPDATE TPRODIMAGEM SET CODIMAGEM = 0 WHERE CODIMAGEM IS NULL"),
           D("ALTER  TABLE TPRODIMAGEM ADD CONSTRAINT PKTPRODIMAGEM PRIMARY KEY (CODPRD,CODIMAGEM,CODEMPRESA)"),
       }, Guarda::Caixa, "Erro excluindo chave primaria da tabela TPRODIMAGEM. Verifique !"},
      {6, Abaixo, "08.11.05", {
           DG("UPDATE GAUDITORIA SET CODEMPRESA=1 WHERE CODEMPRESA IS NULL", Guarda::Caixa,
              "Erro Atualizando tabela de auditoria !"),
       }},
      {7, Abaixo, "09.02.01", {D("ALTER TABLE FPORTADOR ALTER LOCALPAGAMENTO TYPE VARCHAR(50)")}},
      {8, Abaixo, "09.04.02", {
           DG("ALTER TABLE TMOVITEMCOMPOS DROP CONSTRAINT PKTMOVITEMCOMPOS", Guarda::PalavrasMensagem,
              "Erro AfterUpdate()->"),
           DG("ALTER TABLE TMOVITEMCOMPOS ADD CONSTRAINT PKTMOVITEMCOMPOS PRIMARY KEY (CODEMPRESA,IDMOV,NSEQ,CODPRD,SEQCOMPOS)",
              Guarda::PalavrasMensagem, "Erro AfterUpdate()->"),
       }},
      {9, Abaixo, "09.07.01", {
           Sucesso(DG("ALTER TABLE TPRODCOMPOS DROP CONSTRAINT PKTPRODCOMPOS", Guarda::PalavrasMensagem,
                      "Erro AfterUpdate()->"),
                   false, "Excluindo Chave Primária TPRODCOMPOS da tabela TPRODCOMPOS"),
           Sucesso(DG("UPDATE TPRODCOMPOS SET SEQUENCIAL = 1 WHERE SEQUENCIAL IS NULL", Guarda::PalavrasMensagem,
                      "Erro AfterUpdate()->"),
                   true, "Gravando Valor Default para Campo SEQUENCIAL da tabela TPRODCOMPOS"),
           Sucesso(DG("ALTER TABLE TPRODCOMPOS ADD CONSTRAINT PKTPRODCOMPOS PRIMARY KEY (CODPRD,CODPRDCOMPOS,CODEMPRESA,SEQUENCIAL)",
                      Guarda::PalavrasMensagem, "Erro AfterUpdate()->"),
                   false, "Recriando Chave Primária PKTPRODCOMPOS da tabela TPRODCOMPOS"),
       }},
      {10, Abaixo, "09.08.03", {
           Sucesso(DG("UPDATE FLAN F SET F.DATAVENCTOCALC = F.DATAVENCIMENTO, F.VALORCALCULADO = F.VALORORIGINAL",
                      Guarda::PalavrasMensagem, "Erro AfterUpdate()->"),
                   false, "Atualizando campo DataVencCalc e ValorCalculado na Tabela FLAN"),
       }},
      {11, Abaixo, "09.10.01", {Chama(OrigemMercadoria, Guarda::PalavrasMensagem, "Erro AfterUpdate->")}},
      {12, Abaixo, "09.11.03", {
           Sucesso(DG("UPDATE FTIPODOC SET CLASSIFICACAO='A',ADTONAOGERAEXTRATO = 'T' where CLASSIFICACAO='R'",
                      Guarda::PalavrasMensagem, "Erro AfterUpdate->"),
                   true, "AfterUpdate->Atualizando campo ADTONAOGERAEXTRATO da Tabela FTIPODOC."),
       }},
      {13, Abaixo, "10.08.04", {
           R("UPDATE FTIPODOC SET TIPOSEQ = 'S' where SEQUENCIAL = 'T'", "Erro atualizando campo TIPOSEQ da tabela TTIPODOC !", AU),
       }},
      {14, Janela, "10.10.01", {
           R("ALTER TABLE TNFECFO ALTER COLUMN NNF TYPE INTEGER", "Erro atualizando campo NNF da Tabela TNFECFO !", AU),
       }, Guarda::Nenhuma, nullptr, "10.10.03"},
      {15, AteInclusive, "11.02.03", {
           R("ALTER TABLE TNATUREZA ALTER COLUMN CST TYPE VARCHAR(3)", "Erro atualizando campo CST da Tabela TNATUREZA !", AU),
           R("ALTER TABLE TNATUREZA DROP CSOSN", "Erro Excluindo campo CSOSN da Tabela TNATUREZA !", AU),
       }},
      {16, Abaixo, "12.10.02", {
           R("ALTER TABLE TNFEMUNICIPAL ALTER COLUMN PROTOCOLO TYPE VARCHAR(60)",
             "Erro atualizando campo PROTOCOLO da Tabela TNFEMUNICIPAL !", AU),
       }},
      {17, AteInclusive, "11.09.04", {D("ALTER TABLE TPRODCFO ALTER CODNOFORNEC TYPE VARCHAR(30)")}},
      {18, AteInclusive, "11.11.03", {D("ALTER TABLE FPORTADOR ALTER NUMCONVENIO TYPE VARCHAR(20) CHARACTER SET NONE")}},
      {19, AteInclusive, "12.08.02", {D("ALTER TABLE TPROMOCAO ALTER COLUMN CONSIDERACRESDESC TYPE VARCHAR(1)")}},
      {20, AteInclusive, "13.02.01", {
           R("ALTER TABLE TFAB ALTER COLUMN OBSERVACAO TYPE VARCHAR(255)", "Erro Redimensionar o Campo Observao da Tabela TFAB !!"),
           R("ALTER TABLE TPRODVEICULO ALTER COLUMN RENAVAM TYPE VARCHAR(11)",
             "Erro Redimensionar o Campo RENAVAM da Tabela TPRODVEICULO !!"),
           R("ALTER TABLE FOBJETOS ALTER COLUMN COR TYPE VARCHAR(30)", "Erro Redimensionar o Campo Cor na Tabela Fobjeto !!"),
           R("ALTER TABLE FOBJETOS ALTER COLUMN ANO TYPE VARCHAR(30)", "Erro Redimensionar o Campo Ano na Tabela Fobjeto !!"),
       }},
      {21, AteInclusive, "13.04.03", {
           R("ALTER TABLE TNFECFOREGRAICMS ALTER COLUMN CST TYPE VARCHAR(3)",
             "Erro alterando temanho do campo CST da Tabela TNFECFOREGRAICMS !", AU),
       }},
      {22, AteInclusive, "13.04.04", {
           R("ALTER TABLE TSNGPC ALTER COLUMN NUMLOTE TYPE VARCHAR(30)",
             "Erro alterando temanho do campo NUMLOTE da Tabela TSNGPC !", AU),
       }},
      {23, AteInclusive, "13.05.02", {
           R("ALTER TABLE TITMNFECFO ALTER QTDUNIDADE TO QTDUNIDADE_TMP", "Erro renomiar  Campo QTDUNIDADE na Tabela TITMNFECFO !"),
           R(" ALTER TABLE TITMNFECFO ADD QTDUNIDADE DNUMERO6", "Erro adicionando Campo QTDUNIDADE na Tabela TITMNFECFO !"),
           R(" UPDATE TITMNFECFO SET QTDUNIDADE = QTDUNIDADE_TMP", "Erro Copiando Campo QTDUNIDADE na Tabela TITMNFECFO !"),
           Depois(R("ALTER TABLE TITMNFECFO DROP QTDUNIDADE_TMP",
                    "Erro DELETANDO Campo QTDUNIDADE_TMP na Tabela TITMNFECFO !"), 0b0111),
       }},
      {24, AteInclusive, "13.07.01", {
           R("ALTER TABLE FCFO ALTER COLUMN PONTOSFIDELIDADE type DNUMERO4",
             "Erro alterando tamanho do campo PONTOSFIDELIDADE da Tabela FCFO !", AU),
           R("ALTER TABLE FMOVPONTOS ALTER COLUMN QUANTIDADE TYPE DNUMERO4",
             "Erro alterando tamanho do campo QUANTIDADE da Tabela FCFFMOVPONTOS.", AU),
       }},
      {25, AteInclusive, "13.09.03", {
           R("ALTER TABLE TITMNFECFO ALTER COLUMN CST TYPE VARCHAR(3)",
             "Erro alterando tamanho do campo \"CST\" da Tabela TITMNFECFO !", AU),
           R("UPDATE FREFCOM SET OBSERVACAO = OBS;", nullptr),
           Depois(R("ALTER TABLE FREFCOM DROP OBS;", nullptr, AU), 0b00010),
           R("UPDATE FREFPES SET OBSERVACAO = OBS;", nullptr),
           Depois(R("ALTER TABLE FREFPES DROP OBS;", "Erro excluindo Campo OBS da tabela FREFPES !", AU), 0b01000),
       }},
      {26, AteInclusive, "14.05.02", {R("UPDATE TNFEINUTILIZACAO SET CODMOD = '55' WHERE CODMOD IS NULL", nullptr, AU)}},
      {27, AteInclusive, "14.06.02", {
           R("ALTER TABLE TTIPOMOV ALTER COLUMN USATELANOVOPRECO TYPE VARCHAR(1)",
             "Erro alterando tamanho do campo \"USATELANOVOPRECO\" da Tabela TTIPOMOV !", AU),
       }},
      {28, AteInclusive, "14.06.02", {
           R("UPDATE  GEMPRESA  SET GEMPRESA.TIPOPESSOA = 'J'  WHERE GEMPRESA.TIPOPESSOA IS NULL",
             "Erro a atualizar campo TipoPessoa na tabela GEMPRESA", AU),
       }},
  };
  // The static lives until program exit, so callers may keep this reference.
  return passos;
}

// Tabela is pasted between quotes into the query text. The only callers here pass the fixed names
// from RegistraCamposCompl.
bool TemCamposRB(Execucao& x, const std::string& Tabela) {
  db::Consulta q(x.s.Database2, "SELECT * FROM RB_FIELD where TABLE_NAME = '" + Tabela + "'");
  // True as soon as the query has any row. The columns selected by SELECT * are not read.
  return !q.vazia();
}

// Registration is per table: a table with even one RB_FIELD row is skipped whole, so a key field
// missing from a partly registered table is not added.
void RegistraCamposCompl(Execucao& x) {
  // Field name, alias text and type name, handed unchanged to InsereRBField.
  struct Campo {
    const char* campo;
    const char* alias;
    const char* tipo;
  };
  // The eight complement tables with their key fields, as a static built once. Aliases are stored
  // exactly as written, some with spaces and some with underscores.
  static const std::vector<std::pair<const char*, std::vector<Campo>>> registro = {
      {"TPRODCOMPL", {{"CODPRD", "Codigo do Produto", "dtString"}, {"CODEMPRESA", "Codigo Empresa", "dtInteger"}}},
      {"TMOVCOMPL", {{"IDMOV", "ID do Movimento", "dtInteger"}, {"CODEMPRESA", "Codigo Empresa", "dtInteger"}}},
      {"TMOVITENSCOMPL",
       {{"IDMOV", "ID do Movimento", "dtInteger"},
        {"NSEQ", "Sequencial do Item", "dtInteger"},
        {"CODEMPRESA", "Codigo Empresa", "dtInteger"}}},
      {"FCFOCOMPL", {{"CODEMPRESA", "Codigo_Empresa", "dtInteger"}, {"CODCFO", "Codigo_CliFor", "dtString"}}},
      {"FOBJETOSCOMPL",
       {{"CODEMPRESA", "Codigo_Empresa", "dtInteger"}, {"IDOBJETO", "Identificacao do Objeto", "dtInteger"}}},
      {"TCNTCOMPL", {{"CODEMPRESA", "Codigo_Empresa", "dtInteger"}, {"IDCNT", "ID_Contrato", "dtInteger"}}},
      {"TVENDEDORCOMPL", {{"CODEMPRESA", "Codigo_Empresa", "dtInteger"}, {"CODVEN", "Codigo_Vendedor", "dtString"}}},
      {"TTRANSPCOMPL",
       {{"CODEMPRESA", "Codigo_Empresa", "dtInteger"}, {"CODTRANSP", "Codigo_Transportadora", "dtString"}}},
  };
  // Tables are handled in this order, and each is checked against the target just before its own
  // fields are inserted.
  for (const auto& [tabela, campos] : registro) {
    if (TemCamposRB(x, tabela)) continue;
    // Inserted through the structure's reference object, not through D or R. Nothing here catches
    // an error it throws.
    for (const Campo& c : campos) x.e.referencia().InsereRBField(tabela, c.campo, c.alias, c.tipo);
  }
}

}  // namespace zyl::fixups
