// The pre-update steps, in order, each under its version gate.
#include <string>
#include <vector>

#include "fixups/passos.h"
#include "fixups/reparos.h"
#include "support/utils.h"

namespace zyl::fixups {

namespace {

using A = AlteraCatalogo::Acao;
using F = AlteraCatalogo::Filtro;
// Local short names for the gate kinds this table uses. No pre-update step has a window, so Janela
// is not named here.
constexpr Portao Abaixo = Portao::Abaixo, AteInclusive = Portao::AteInclusive;

// Mirrors step 1's first write, which clears RDB$NULL_FLAG only where it is 1. So the Nulo action
// and the FlagUm filter must stay in step with that where clause when Comandos builds the ALTER
// TABLE form.
const AlteraCatalogo kIdRelatorio{A::Nulo, F::FlagUm, "GACOESREL", {"IDRELATORIO"}};
// Matches the `RDB$NULL_FLAG IS NULL` test of the TPROMOCAO write: only a column with no flag is
// made NOT NULL.
const AlteraCatalogo kIdPromocao{A::NaoNulo, F::FlagNulo, "TPROMOCAO", {"IDPROMOCAO"}};
// Lists both columns because the TPROMITEM write selects them with an IN list. The vector must
// stay in step with that list.
const AlteraCatalogo kPromItem{A::NaoNulo, F::FlagNulo, "TPROMITEM", {"IDPROMOCAO", "CODPRD"}};
const AlteraCatalogo kQtdCompos{A::Dominio, F::Todos, "TPRODCOMPOS", {"QTD"}, "DNUMERO"};
const AlteraCatalogo kMesRef{A::NaoNulo, F::Todos, "FHOLERITH", {"MES_REF"}};
const AlteraCatalogo kCodUnd{A::Nulo, F::Todos, "TPRODBARRAS", {"CODUND"}};
const AlteraCatalogo kInventario{A::Nulo, F::Todos, "TITMINVENTARIO", {"CODFILIAL", "CODLOC"}};
// Step 37 writes to two tables with one statement each, so each write gets its own entry; this one
// is for TREDUCAOZ.
const AlteraCatalogo kPdvReducao{A::Nulo, F::Todos, "TREDUCAOZ", {"CODPONTOVENDA"}};
// The entry for step 37's TREDUCAOZITEM write, the same change as the one above.
const AlteraCatalogo kPdvReducaoItem{A::Nulo, F::Todos, "TREDUCAOZITEM", {"CODPONTOVENDA"}};

// First statement of step 13, so the key is gone before MES_REF changes type and nullability and
// PK_FHOLERITH is added back. It has no guard and step 13 has no block guard, so an error it
// throws propagates out of ExecutaPassos.
void ExcluiChaveHolerite(Execucao& x) { Reparos(x).ExcluiChavePrimaria("FHOLERITH", "PK_FHOLERITH"); }

// Passwords of up to 10 characters are stored again as the digest of their
// scrambled form. Neither form ever reaches the log or the script.
void RecodificaSenhas(Execucao& x) {
  // Runs before any read, through D, so in script-only mode it goes to the script like the other
  // statements. If it throws, step 18's PalavrasLinhaMensagem guard logs its words, CR LF and the
  // message, and no password is touched.
  x.D("ALTER TABLE GUSUARIOS ALTER COLUMN SENHA TYPE VARCHAR(50)");
  // All pairs are read into memory first. The inner block ends the query and its cursor before the
  // same table is updated.
  std::vector<std::pair<std::string, std::string>> usuarios;  // IDUSU, SENHA
  {
    // Read on Database2 directly, not through D or R, so this select never appears in a script.
    db::Consulta q(x.s.Database2, "select IDUSU, SENHA from GUSUARIOS");
    db::Cursor c = q.abre();
    while (c.proxima()) usuarios.emplace_back(c.texto(0), c.texto(1));
  }
  // When VGeraArquivo is set, the updates are skipped with a log line and no password value goes
  // anywhere. The ALTER above has already been issued through D.
  if (x.s.VGeraArquivo) {
    x.s.AddLog("Senhas não recodificadas: o script de diferença não recebe senhas.");
    return;
  }
  // One parameterised statement is reused for every user, so no password text is ever part of the
  // SQL string. It is run on Database2, not through D.
  db::Consulta atualiza(x.s.Database2, "UPDATE GUSUARIOS SET SENHA = ? where IDUSU=?");
  for (const auto& [idusu, senha] : usuarios) {
    // Only values of at most 10 characters are recoded. For example, a 7-character value is
    // rewritten and an 11-character one is left as stored.
    if (senha.size() > 10) continue;
    // The stored value is GetMd5 of CriptBin of the old value. Index 0 is the SENHA placeholder
    // and index 1 is IDUSU, in the order of the question marks.
    atualiza.define(0, support::GetMd5(support::CriptBin(senha)));
    atualiza.define(1, idusu);
    atualiza.executa();
  }
  // Logged once, after every user was handled. It is not logged in script-only mode, which
  // returned above, nor when an update throws midway.
  x.s.AddLog("Alterando padrão de criptografia de senhas.");
}

}  // namespace

// The table is a function-local static, built once on the first call, so every later call returns
// the same steps in the same order.
const std::vector<Passo>& PassosAntes() {
  // Each entry is {number, gate, limit, statements}. ExecutaPassos runs them in vector order and
  // does not read the number. In step 31, Depois(…, 0b011) drops OBS only if adding OBSERVACAO
  // (bit 0) and copying into it (bit 1) both succeeded. Steps 17 to 20 guard their own statement,
  // so an error is counted and logged and the run goes on. An error in any plain D step has no
  // guard and ends the operation.
  static const std::vector<Passo> passos = {
      {1, Abaixo, "02.12.02", {
           Catalogo(R("Update RDB$RELATION_FIELDS set RDB$NULL_FLAG = Null where (RDB$FIELD_NAME = 'IDRELATORIO') and (RDB$RELATION_NAME = 'GACOESREL') and RDB$NULL_FLAG = 1",
                      "Erro Alterando Campo IDRELATORIO da Tabela GACOESREL para Null !!"), &kIdRelatorio),
           Catalogo(R("update RDB$RELATION_FIELDS set RDB$NULL_FLAG = 1 where (RDB$FIELD_NAME = 'IDPROMOCAO') and (RDB$RELATION_NAME = 'TPROMOCAO') and RDB$NULL_FLAG IS NULL",
                      "Erro Alterando Campo IDPROMOCAO da Tabela TPROMOCAO para Null !!"), &kIdPromocao),
           Catalogo(R("update RDB$RELATION_FIELDS set RDB$NULL_FLAG = 1 where (RDB$FIELD_NAME IN ('IDPROMOCAO','CODPRD')) and (RDB$RELATION_NAME = 'TPROMITEM') and RDB$NULL_FLAG IS NULL",
                      "Erro Alterando Campo IDPROMOCAO da Tabela TPROMITEM para Null !!"), &kPromItem),
           R("UPDATE FEXTRATO SET FEXTRATO.IDEXTTRANSF=NULL WHERE TIPO='D' AND NOT IDEXTTRANSF IS NULL",
             "Erro Alterando Campo IDEXTTRANSF da Tabela FEXTRATO para Null !!"),
       }},
      {2, AteInclusive, "03.03.03", {D("ALTER TABLE GCAMPOSCOMPL ALTER COLUMN VALORDEF TYPE VARCHAR(200)")}},
      {3, AteInclusive, "3.10.01", {
           Catalogo(D("Update RDB$RELATION_FIELDS Set RDB$FIELD_SOURCE = 'DNUMERO' Where (RDB$FIELD_NAME = 'QTD') and (RDB$RELATION_NAME = 'TPRODCOMPOS')"), &kQtdCompos),
       }},
      {4, AteInclusive, "04.01.02", {D("ALTER TABLE TPRODUTO ALTER COLUMN NOMEFANTASIA TYPE VARCHAR(80)")}},
      {5, AteInclusive, "04.01.03", {
           D("ALTER TABLE TTIPOMOV2 ALTER COLUMN LISTCODTMVPED TYPE VARCHAR(250)"),
           D("DROP TABLE TRELSLD"),
       }},
      {6, Abaixo, "05.06.01", {
           D("ALTER TABLE FCFO ALTER COLUMN RUA TYPE VARCHAR(80),ALTER COLUMN RUAPGTO TYPE VARCHAR(80),ALTER COLUMN RUAENTREGA TYPE VARCHAR(80)"),
       }},
      {7, Abaixo, "05.06.03", {
           D("ALTER TABLE TTB1 ALTER COLUMN CAMPOLIVRE TYPE VARCHAR(40)"),
           D("ALTER TABLE TTB2 ALTER COLUMN CAMPOLIVRE TYPE VARCHAR(40)"),
           D("ALTER TABLE TTB3 ALTER COLUMN CAMPOLIVRE TYPE VARCHAR(40)"),
           D("ALTER TABLE TTB4 ALTER COLUMN CAMPOLIVRE TYPE VARCHAR(40)"),
           D("ALTER TABLE TTB5 ALTER COLUMN CAMPOLIVRE TYPE VARCHAR(40)"),
       }},
      {8, Abaixo, "06.04.01", {
           D("ALTER TABLE GPARAM ALTER COLUMN EMAILHOST TYPE VARCHAR(60)"),
           D("ALTER TABLE GPARAM ALTER COLUMN EMAILUSERNAME TYPE VARCHAR(60)"),
           D("ALTER TABLE GPARAM ALTER COLUMN EMAILPASSWORD TYPE VARCHAR(60)"),
       }},
      {9, AteInclusive, "06.09.01", {D("UPDATE FLAN SET STATUSLAN='A' where STATUSLAN='B' and DATABAIXA IS NULL and VALORBAIXADO=0")}},
      {10, Abaixo, "07.08.03", {D("ALTER TABLE FCFO ALTER COLUMN NOMEFANTASIA TYPE VARCHAR(60)")}},
      {11, Abaixo, "07.09.06", {D("ALTER TABLE TCLASSFISCAL ALTER COLUMN DESCRICAO TYPE VARCHAR(250)")}},
      {12, Abaixo, "07.10.01", {
           D("ALTER TABLE FPORTADOR ALTER COLUMN DIGITOCEDENTE TYPE VARCHAR(2)"),
           D("ALTER TABLE FCAIXA ALTER COLUMN DIGITOCONTA TYPE VARCHAR(2)"),
       }},
      {13, Abaixo, "08.07.05", {
           Chama(ExcluiChaveHolerite),
           D("ALTER TABLE FHOLERITH ALTER MES_REF TYPE VARCHAR(25) "),
           Catalogo(D("update RDB$RELATION_FIELDS set RDB$NULL_FLAG = 1 where (RDB$FIELD_NAME = 'MES_REF') and (RDB$RELATION_NAME = 'FHOLERITH')"), &kMesRef),
           D("ALTER TABLE FHOLERITH ADD CONSTRAINT PK_FHOLERITH PRIMARY KEY (MES_REF,CODVEN,CODEMPRESA)"),
       }},
      {14, Abaixo, "08.08.03", {
           D("ALTER TABLE FCFO ALTER COMPLEMENTO TYPE VARCHAR(80) , ALTER COMPLEMENTOPGTO TYPE VARCHAR(80) , ALTER COMPLEMENTREGA TYPE VARCHAR(80) "),
       }},
      {15, Abaixo, "08.09.03", {D("ALTER TABLE FCFO ALTER LOCALTRABALHO TYPE VARCHAR(80) ")}},
      {16, Abaixo, "08.10.04", {
           D("ALTER TABLE TMOVITENS ALTER CAMPOLIVRE TYPE VARCHAR(30) CHARACTER SET NONE, ALTER CAMPOLIVRE2 TYPE VARCHAR(30)"),
       }},
      {17, AteInclusive, "09.04.04", {
           DG("ALTER TABLE GSOLICITACAO ALTER COLUMN TEXTO TYPE VARCHAR(250)", Guarda::Palavras,
              "Erro Alterando Campo \"TEXTO\" da Tabela GSOLICITACAO para VARCHAR(250) !!"),
       }},
      {18, AteInclusive, "09.10.02", {
           Chama(RecodificaSenhas, Guarda::PalavrasLinhaMensagem,
                 "Erro Alterando Campo \"SENHA\" da Tabela GUSUARIO para VARCHAR(50) !!"),
       }},
      {19, AteInclusive, "09.11.04", {
           DG("UPDATE FEXTRATO SET CODCFO = NULL WHERE CODCFO IS NOT NULL AND CODCFO NOT IN (SELECT FCFO.CODCFO FROM FCFO WHERE FCFO.CODCFO=FEXTRATO.CODCFO AND FCFO.CODEMPRESA=FEXTRATO.CODEMPRESA)",
              Guarda::PalavrasLinhaMensagem, "Erro Alterando Tabela FEXTRATO !!"),
       }},
      {20, AteInclusive, "09.12.01", {
           DG("ALTER TABLE GSOLICITACAO ALTER COLUMN OPCAO TYPE VARCHAR(255)", Guarda::Palavras,
              "Erro Alterando Campo \"OPCAO\" da Tabela GSOLICITACAO para VARCHAR(255) !!"),
       }},
      {21, AteInclusive, "10.08.04", {
           R("ALTER TABLE TMOVITENSSERIE DROP CONSTRAINT FK_TMOVITENSSERIE_TPRODSERIE",
             "Erro excluindo Constraint FK_TMOVITENSSERIE_TPRODSERIE !"),
           R("DELETE FROM TMOVITENSSERIE S WHERE S.IDMOV NOT IN (SELECT I.IDMOV FROM TMOVITENS I WHERE I.IDMOV=S.IDMOV AND I.NSEQ=S.NSEQ)",
             "Erro excluindo registros órfãos da tabela TMOVITENSSERIE !"),
           R("UPDATE TMOVITENSSERIE S SET S.CODPRD=(SELECT I.CODPRD FROM TMOVITENS I  WHERE I.IDMOV = S.IDMOV AND I.NSEQ = S.NSEQ) WHERE S.CODPRD IS NULL ",
             "Erro atualizando campo CODPRD da tabela TMOVITENSSERIE !"),
           R("INSERT INTO TPRODSERIE (CODPRD,CODEMPRESA,NUMEROSERIE)  SELECT DISTINCT I.CODPRD,I.CODEMPRESA,I.NUMEROSERIE FROM TMOVITENSSERIE I  WHERE I.CODPRD NOT IN (SELECT X.CODPRD FROM TPRODSERIE X  WHERE X.CODPRD=I.CODPRD AND X.CODEMPRESA=I.CODEMPRESA AND X.NUMEROSERIE=I.NUMEROSERIE)",
             "Erro incluindo registros na tabela TPRODSERIE !"),
       }},
      {22, AteInclusive, "10.09.02", {R("DROP INDEX TPRODCFO_IDX1", "Erro excluindo Indice TPRODCFO_IDX1 !")}},
      {23, AteInclusive, "10.12.02", {
           R("ALTER TABLE TPALM ALTER COLUMN EDITAPRECO TYPE VARCHAR(1)", "Erro Alterando tipo campo EDITAPRECO tabela TPALM !"),
       }},
      {24, AteInclusive, "11.02.01", {
           R("ALTER TABLE TPRODIMAGEM DROP CONSTRAINT PKTPRODIMAGEM", "Erro Excluindo CONSTRAINT PKTPRODIMAGEM !"),
           R("ALTER TABLE TPRODIMAGEM ALTER COLUMN CODIMAGEM TYPE INTEGER",
             "Erro Alterando tipo do campo CODIMAGEM da table TPRODIMAGEM !"),
           R("ALTER TABLE FCFOIMG DROP CONSTRAINT PK_FCFOIMG", "Erro Excluindo CONSTRAINT PK_FCFOIMG !"),
           R("ALTER TABLE FCFOIMG ALTER column CODIMG TYPE INTEGER", "Erro Alterando tipo do campo CODIMG da table FCFOIMG !"),
       }},
      {25, AteInclusive, "11.02.03", {R("DROP INDEX IDXMOVITENS4", "Erro excluindo Indice IDXMOVITENS4 !")}},
      {26, AteInclusive, "11.05.02", {
           D("ALTER TABLE TVENDEDOR ALTER COLUMN RUA TYPE VARCHAR(60)"),
           D("ALTER TABLE TVENDEDOR ALTER COLUMN COMPLEMENTO TYPE VARCHAR(60)"),
           D("ALTER TABLE TVENDEDOR ALTER COLUMN BAIRRO TYPE VARCHAR(40)"),
           D("ALTER TABLE TREP ALTER COLUMN NOMEFANTASIA TYPE VARCHAR(40)"),
       }},
      {27, AteInclusive, "11.05.04", {
           D("ALTER TABLE FCFO ALTER COLUMN BAIRRO TYPE VARCHAR(40)"),
           D("ALTER TABLE FCFO ALTER COLUMN BAIRROENTREGA TYPE VARCHAR(40)"),
           D("ALTER TABLE FCFO ALTER COLUMN BAIRROPGTO TYPE varchar(40)"),
       }},
      {28, AteInclusive, "11.09.05", {
           R("ALTER TABLE TTIPOMOV ALTER COLUMN SOLICITAENDENTREGA TYPE VARCHAR(1)",
             "Erro Alterando tipo do campo SOLICITAENDENTREGA da table TTIPOMOV !"),
           R("ALTER TABLE GEMPRESA ALTER NOME TYPE VARCHAR(60)", "Erro Alterando tipo do campo NOME da table GEMPRESA !"),
           R("ALTER TABLE GEMPRESA ALTER NOMEFANTASIA TYPE VARCHAR(60)",
             "Erro Alterando tipo do campo NOMEFANTASIA da table GEMPRESA !"),
           R("ALTER TABLE GFILIAL ALTER NOME TYPE VARCHAR(60)", "Erro Alterando tipo do campo NOME da table GFILIAL !"),
           R("ALTER TABLE GFILIAL ALTER NOMEFANTASIA TYPE VARCHAR(60)",
             "Erro Alterando tipo do campo NOMEFANTASIA da table GFILIAL !"),
       }},
      {29, AteInclusive, "11.10.03", {
           R("ALTER TABLE TITMNFECFO drop CONSTRAINT FK_TITMNFECFO_CODUND",
             "Erro excluindo Constraint FK_TITMNFECFO_CODUND da tabela TITMNFECFO !"),
           R("ALTER TABLE TITMNFECFO ALTER COLUMN CODUND TYPE VARCHAR(5)",
             "Erro alterando tipo do campo CODUND da table TITMNFECFO !"),
       }},
      {30, AteInclusive, "13.01.02", {
           Catalogo(R("update RDB$RELATION_FIELDS set RDB$NULL_FLAG = NULL where (RDB$FIELD_NAME = 'CODUND') and (RDB$RELATION_NAME = 'TPRODBARRAS') ",
                      "Erro Alterando Campo CODUND da Tabela TPRODBARRAS para Null !!"), &kCodUnd),
       }},
      {31, AteInclusive, "13.04.04", {
           R("ALTER TABLE FCFOHISTCRED  ADD OBSERVACAO DMEMO", "Erro Alterando Campo OBSERVACAO na Tabela FCFOHISTCRED !"),
           R("UPDATE  FCFOHISTCRED  SET OBSERVACAO = OBS",
             "Erro copiar dados do  Campo  OBS para OBSERVACAO na Tabela FCFOHISTCRED!"),
           Depois(R(" ALTER TABLE FCFOHISTCRED DROP OBS", "Erro excluindo Campo OBS da tabela FCFOHISTCRED !"), 0b011),
       }},
      {32, AteInclusive, "13.04.05", {
           R("ALTER TABLE TPRODUTO ALTER COLUMN DATAHORAATUALIZACAO  SET DEFAULT CURRENT_TIMESTAMP(0)",
             "Erro Alterando Campo DATAHORAATUALIZACAO na Tabela TPRODUTO !"),
       }},
      {33, AteInclusive, "13.07.01", {
           Catalogo(R("UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = 0  WHERE RDB$FIELD_NAME IN ('CODFILIAL','CODLOC') AND RDB$RELATION_NAME = 'TITMINVENTARIO'",
                      "Erro alterar Campo CODFILIAL na Tabela TITMINVENTARIO !"), &kInventario),
       }},
      {34, AteInclusive, "13.10.02", {
           R("ALTER TABLE GFILIAL ALTER COLUMN NOMEPREFEITURA TYPE VARCHAR(255)",
             "Erro alterando tipo do campo NOMEPREFEITURA da tabela GFILIAL !"),
       }},
      {35, AteInclusive, "13.12.01", {R("DROP INDEX IDXTMOV_STATUSNFE", "Erro excluindo Indice IDXTMOV_STATUSNFE !")}},
      {36, AteInclusive, "14.02.01", {
           R("ALTER TABLE TMOV ALTER COLUMN MARCA TYPE VARCHAR(60)", "Erro alterando campo MARCA da tabela TMOV !"),
       }},
      {37, AteInclusive, "14.06.02", {
           R("ALTER TABLE TMOVITENS ALTER COLUMN CAMPOLIVRE TYPE VARCHAR(40), ALTER COLUMN CAMPOLIVRE2 TYPE VARCHAR(40)",
             "Erro alterando Tamanho do Campo CAMPOLIVRE,CAMPOLIVRE2 da tabela TMOVITENS !"),
           Catalogo(R("update RDB$RELATION_FIELDS set RDB$NULL_FLAG = NULL where (RDB$FIELD_NAME = 'CODPONTOVENDA') and (RDB$RELATION_NAME = 'TREDUCAOZ') ",
                      "Erro alterando Campo CODPONTOVENDA da tabela TREDUCAOZ !"), &kPdvReducao),
           Catalogo(R("update RDB$RELATION_FIELDS set RDB$NULL_FLAG = NULL where (RDB$FIELD_NAME = 'CODPONTOVENDA') and (RDB$RELATION_NAME = 'TREDUCAOZITEM') ",
                      "Erro alterando Campo CODPONTOVENDA da tabela TREDUCAOZITM !"), &kPdvReducaoItem),
       }},
      {38, AteInclusive, "14.09.01", {
           R("ALTER TABLE TPRODUTO ALTER COLUMN NUMNOFABRIC TYPE VARCHAR(40)",
             "Erro alterando Tamanho do Campo NUMNOFABRIC da tabela TPRODUTO !"),
           R("ALTER TABLE TPRODCFO ALTER COLUMN CODNOFORNEC TYPE VARCHAR(40)",
             "Erro alterando Tamanho do Campo CODNOFORNEC da tabela TPRODCFO !"),
       }},
  };
  // Returned by reference to the static, which lives until program exit, so callers may keep the
  // reference.
  return passos;
}

}  // namespace zyl::fixups
