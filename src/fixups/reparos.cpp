/*
 * Implements the drops and key repairs of Reparos on the target (Database2), with every statement
 * run through the runner `x_`. Each drop first runs a catalogue lookup bound by parameter name and
 * returns silently when the object is absent, so a repeated run does nothing. AjustaPKUsuarios
 * builds on these drops: it removes the listed foreign keys and the dependent rows left without a
 * user, commits, and only then drops the old key of GUSUARIOS.
 */
#include "fixups/reparos.h"

#include <utility>
#include <vector>

#include "schema/consultas.h"
#include "support/utils.h"

namespace zyl::fixups {

namespace {

using support::Trim;

// The lookups are the synchronisation's own.
using schema::kSqlCampo;
using schema::kSqlChave;
using schema::kSqlChaveExterna;
using schema::kSqlFuncao;
using schema::kSqlTabela;

// The obsolete columns, dropped in this order.
const std::vector<std::pair<const char*, std::vector<const char*>>>& CamposObsoletos() {
  // Built once, on the first call; a listed column that a table lacks is skipped by ExcluiCampo's
  // lookup, so the list can name columns already gone.
  static const std::vector<std::pair<const char*, std::vector<const char*>>> lista = {
      {"TTIPOMOV",
       {"IDIMPRESSODUP", "IDIMPRESSOMOV", "IMPRESSODUP", "IMPRESSOMOV", "IMPDUP", "IMPDOC", "NAOFILTRATMVPEDIDO",
        "CODMENDESPMOV", "OBSERVACAO", "MANTERAPOSSALVAR", "AFETACUSTOUNIT", "AFETACUSTOMEDIO", "FLAGDATAMOV",
        "OBS_ABERTURA", "OBS_FECHAMENTO", "MSGCONSISTEMOV"}},
      {"TTIPOMOV2",
       {"VERIFICACLIENTEANTIGO", "FATGERANMOVIMENTOS", "CODTIPOPROD", "USAMENSAGEMIT", "CODMENIT",
        "USARELACPRODFORN", "USACODVEN1IT", "EDITAPRODUTOR", "CONFEXCITEM", "EDITAMAQUINA", "CONTROLECOMBUSTIVEL",
        "CONTROLAESTOQUEPED", "EDITACONDPGTOIT", "AFETACUSTOUNIT", "AFETACUSTOMEDIO", "SOLICITACAOAUTOMATICA",
        "CODCCUSTOIT", "OBRIGACCUSTOIT", "EDITACCUSTOIT", "TIPOEDICAOLOTE", "EDITALOTE", "EFEITOSALDOLOTE",
        "LOTEOBRIGATORIO", "AFETASALDOENCERRAMENTO", "CODOPERVERIFESTPED", "MSGCONSISTENCIA", "NUMMAXITPAGINA",
        "NUMTRBSELECIT", "TIPOREQUISICAO", "NAOCARREGARITENSFAT"}},
      {"TTIPOMOV3", {"NAOCOPIACFOP", "CODIGOACUMULADOR"}},
      {"FCFO", {"RUA2"}},
      {"TMOV", {"CODFILIALCOMPRADORA", "OBSERVCANLELAMENTO", "XMLASSINADO", "NFEDANFEIMPRESSO", "CODMOVGRAF",
                "NFESTATUS"}},
      {"FLAN", {"GEROUREMESSA"}},
      {"TPARAM", {"EDITARCFOOBRIG", "MODELETQBAL", "NFETIPOAMBIENTE"}},
      {"GUSUARIOS", {"BLOQPESQCFO"}},
  };
  return lista;
}

// Whether the lookup `sql` with the given parameters returns a row.
bool Existe(db::Conexao& c, const char* sql, std::initializer_list<std::pair<const char*, std::string>> params) {
  // Each lookup must declare the parameter names its callers bind, such as TABELA, CAMPO, INDICE
  // or NOME.
  db::Consulta q(c, sql);
  for (const auto& [nome, valor] : params) q.define(nome, valor);
  return !q.vazia();
}

}  // namespace

void Reparos::Exclui(const std::string& sql, const std::string& linhaAcao, const std::string& linhaErro) {
  // The action line is logged before the statement runs, so a failure's error line follows what
  // was being attempted.
  x_.s.AddLog(linhaAcao);
  x_.R(sql, linhaErro.c_str());
}

void Reparos::SemExame(const std::string& sql) { x_.R(sql, nullptr); }

void Reparos::ExcluiTabela(const std::string& Tabela) {
  if (!Existe(x_.s.Database2, kSqlTabela, {{"TABELA", Tabela}})) return;
  Exclui("DROP TABLE " + Tabela, "Excluindo Tabela " + Tabela, "Erro Excluindo Tabela " + Tabela);
}

void Reparos::ExcluiCampo(const std::string& Tabela, const std::string& Campo) {
  if (!Existe(x_.s.Database2, kSqlCampo, {{"TABELA", Tabela}, {"CAMPO", Campo}})) return;
  Exclui("ALTER TABLE " + Tabela + " DROP " + Campo, "Excluindo Campo " + Campo + " na Tabela " + Tabela,
         "Erro Excluindo Campo " + Campo + " da Tabela " + Tabela);
}

void Reparos::ExcluiCamposObsoletos() {
  for (const auto& [tabela, campos] : CamposObsoletos())
    for (const char* campo : campos) ExcluiCampo(tabela, campo);
}

void Reparos::ExcluiFuncaoExterna(const std::string& Nome) {
  if (!Existe(x_.s.Database2, kSqlFuncao, {{"NOME", Nome}})) return;
  // The double quotes make the name a delimited identifier, matched exactly and case-sensitively,
  // and the drop goes through `D`, which gets no action or error line.
  x_.D("DROP EXTERNAL FUNCTION \"" + Nome + "\"");
}

void Reparos::ExcluiChavePrimaria(const std::string& Tabela, const std::string& Chave) {
  if (!Existe(x_.s.Database2, kSqlChave, {{"INDICE", Chave}, {"TABELA", Tabela}})) return;
  Exclui("ALTER TABLE " + Tabela + " DROP CONSTRAINT " + Chave,
         "Excluindo Chave Primaria (PK) " + Chave + " na Tabela " + Tabela, "Erro Excluindo Chave Primaria " + Chave);
}

void Reparos::ExcluiChaveDiferente(const std::string& Tabela, const std::string& Chave, const std::string& Campos,
                                   bool Sempre) {
  if (!Existe(x_.s.Database2, kSqlChave, {{"INDICE", Chave}, {"TABELA", Tabela}})) return;
  // With `Sempre` false a key whose columns already equal `Campos` is kept; with `Sempre` true it
  // is dropped whenever it exists.
  if (!Sempre && x_.e.CamposIndice(Chave, 2) == Campos) return;
  Exclui("ALTER TABLE " + Tabela + " DROP CONSTRAINT " + Chave, "Excluindo Chave Primaria " + Chave + " na Tabela " + Tabela,
         "Erro Excluindo Chave Primaria " + Chave);
}

void Reparos::ExcluiChaveEstrangeira(const std::string& Tabela, const std::string& Chave, const std::string& Campos) {
  // The lookup filters on the constraint name alone, not on the table.
  if (!Existe(x_.s.Database2, kSqlChaveExterna, {{"INDICE", Chave}})) return;
  // An empty `Campos` drops the key whenever it exists, which is how AjustaPKUsuarios calls it.
  if (!Campos.empty() && x_.e.CamposIndice(Chave, 2) == Campos) return;
  Exclui("ALTER TABLE " + Tabela + " DROP CONSTRAINT " + Chave,
         "Excluindo Chave Estrangeira (FK) " + Chave + " na Tabela " + Tabela,
         "Erro Excluindo Chave Estrangeira " + Chave);
}

std::string Reparos::ChavePrimaria(const char* tabela) {
  db::Consulta q(x_.s.Database2,
                 std::string("SELECT RELC.* FROM RDB$RELATION_CONSTRAINTS RELC  WHERE RELC.RDB$CONSTRAINT_TYPE = "
                             "'PRIMARY KEY' AND RELC.RDB$RELATION_NAME = '") +
                     tabela + "'");
  db::Cursor c = q.abre();
  // Only the first row is read; Trim removes the padding of the fixed-width system name column, so
  // the result compares equal to names such as "PKGUSUARIOS".
  return c.proxima() ? Trim(c.texto("RDB$CONSTRAINT_NAME")) : std::string();
}

void Reparos::AjustaPKUsuarios() {
  const std::string chave = ChavePrimaria("GUSUARIOS");
  // The key already has the expected name, or the table has no primary key: nothing to repair.
  if (chave == "PKGUSUARIOS" || chave.empty()) return;
  x_.s.AddLog("Analisando Primary Key da tabela GUSUARIOS.");
  static const std::pair<const char*, const char*> dependentes[] = {
      {"GFAVORITO", "FK_GFAVORITO_IDUSU"}, {"GUSUPARAM", "FK_GUSUPARAM_USUARIO"}, {"GUSUPERFIL", "FKGUSUPERFIL1"},
      {"TUSRTMV", "FKGUSRTMV2"},          {"TVENDEDOR", "FKTVENDEDOR2"},
  };
  for (const auto& [tabela, fk] : dependentes) {
    ExcluiChaveEstrangeira(tabela, fk, "");
    const std::string t = tabela;
    const std::string orfaos = " X WHERE X.IDUSU NOT IN (SELECT U.IDUSU FROM GUSUARIOS U WHERE U.IDUSU=X.IDUSU)";
    // TVENDEDOR rows keep their data with IDUSU cleared, while the other tables lose the row; a
    // NULL IDUSU also matches, since NOT IN an empty set is true.
    SemExame(t == "TVENDEDOR" ? "UPDATE TVENDEDOR X SET X.IDUSU = NULL WHERE X.IDUSU NOT IN (SELECT U.IDUSU FROM "
                                "GUSUARIOS U WHERE U.IDUSU=X.IDUSU)"
                              : "DELETE FROM " + t + orfaos);
  }
  ExcluiTabela("GUSRPERMIS");
  // The commit comes after the foreign keys are gone and the orphans are removed, and before the
  // drop of the key that they referenced.
  SemExame("COMMIT");
  x_.R("ALTER TABLE GUSUARIOS DROP CONSTRAINT " + chave, ("Erro excluindo Constraint " + chave).c_str());
}

}  // namespace zyl::fixups
