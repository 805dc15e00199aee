/*
 * Drops the target's foreign keys, then its primary and unique keys whose names do not begin with
 * INTEG, then the indices that back no constraint. Each stage reads its whole list from the
 * target's catalogue first and only then sends one drop per row through Servicos::ExecutaSQL, so
 * in script-only mode the drops go to the script. The keys are committed as one batch before the
 * indices are listed. Every query keeps only tables whose system flag is not 1, and each failed
 * drop is logged but does not stop the loop.
 */
#include "run/remocao.h"

#include <string>
#include <vector>

#include "support/utils.h"

namespace zyl::run {
namespace {

// Tables that are not the server's own.
#define ZYL_TABELA_DO_USUARIO(coluna)                                                   \
  "EXISTS (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME = " coluna          \
  " AND (R.RDB$SYSTEM_FLAG <> 1 OR R.RDB$SYSTEM_FLAG IS NULL))"

// Each row pairs a foreign key with the primary or unique constraint it references; only the
// referencing table and constraint names are read here.
constexpr const char* kChavesEstrangeiras =
    "    SELECT REFC.RDB$UPDATE_RULE REFC_UPDATE_RULE, REFC.RDB$DELETE_RULE REFC_DELETE_RULE, \n"
    "      RELC1.RDB$RELATION_NAME RELC1_RELATION_NAME, RELC2.RDB$RELATION_NAME RELC2_RELATION_NAME, \n"
    "      RELC1.RDB$INDEX_NAME RELC1_INDEX_NAME, RELC1.RDB$CONSTRAINT_NAME RELC1_CONSTRAINT_NAME,\n"
    "      RELC2.RDB$INDEX_NAME RELC2_INDEX_NAME\n"
    "    FROM RDB$REF_CONSTRAINTS REFC, RDB$RELATION_CONSTRAINTS RELC1,\n"
    "         RDB$RELATION_CONSTRAINTS RELC2 WHERE\n"
    "      RELC1.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND \n"
    "      REFC.RDB$CONST_NAME_UQ = RELC2.RDB$CONSTRAINT_NAME AND\n"
    "      REFC.RDB$CONSTRAINT_NAME = RELC1.RDB$CONSTRAINT_NAME AND \n"
    "      (RELC2.RDB$CONSTRAINT_TYPE = 'UNIQUE' OR \n"
    "        RELC2.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY') AND\n"
    "      " ZYL_TABELA_DO_USUARIO("RELC1.RDB$RELATION_NAME") "\n"
    "    ORDER BY RELC1.RDB$RELATION_NAME, RELC1.RDB$CONSTRAINT_NAME";

// Keys named INTEG... are left out, so only keys that carry a chosen name are listed for dropping.
constexpr const char* kChavesPrimarias =
    "SELECT * FROM RDB$RELATION_CONSTRAINTS RELC "
    "WHERE   (RELC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' OR "
    " RELC.RDB$CONSTRAINT_TYPE = 'UNIQUE') "
    " AND RELC.RDB$CONSTRAINT_NAME NOT LIKE 'INTEG%'"
    " AND " ZYL_TABELA_DO_USUARIO("RELC.RDB$RELATION_NAME") " "
    "ORDER BY RELC.RDB$CONSTRAINT_NAME";

// An index is secondary here when no row of RDB$RELATION_CONSTRAINTS names it, so the indices that
// back keys are never listed.
constexpr const char* kIndicesSecundarios =
    "    SELECT IDX.RDB$RELATION_NAME, IDX.RDB$INDEX_NAME, IDX.RDB$UNIQUE_FLAG,\n"
    "           IDX.RDB$INDEX_TYPE \n"
    "    FROM RDB$INDICES IDX JOIN RDB$RELATIONS RELC ON\n"
    "      IDX.RDB$RELATION_NAME = RELC.RDB$RELATION_NAME\n"
    "    WHERE (RELC.RDB$SYSTEM_FLAG <> 1 OR RELC.RDB$SYSTEM_FLAG IS NULL) AND\n"
    "      NOT EXISTS (SELECT * FROM RDB$RELATION_CONSTRAINTS RC \n"
    "        WHERE RC.RDB$INDEX_NAME = IDX.RDB$INDEX_NAME)\n"
    "    ORDER BY IDX.RDB$RELATION_NAME, IDX.RDB$INDEX_NAME";

#undef ZYL_TABELA_DO_USUARIO

// The rows of a list, trimmed, read whole before anything is dropped so that
// the drops never run under an open cursor over the system tables.
std::vector<std::vector<std::string>> Lista(db::Conexao& c, const char* sql, const std::vector<const char*>& colunas) {
  std::vector<std::vector<std::string>> r;
  db::Consulta q(c, sql);
  // The cursor and query are destroyed when Lista returns, so they close before the caller issues
  // its first drop.
  db::Cursor cur = q.abre();
  while (cur.proxima()) {
    std::vector<std::string> linha;
    // Each row has one string per entry of `colunas`, in the same order, which is why callers read
    // l[0] and l[1].
    for (const char* col : colunas) linha.push_back(support::Trim(cur.texto(col)));
    r.push_back(std::move(linha));
  }
  return r;
}

// A key that cannot be dropped is counted; its statement and message are
// logged so that the count can be traced.
void RemoveChave(Servicos& s, const std::string& tabela, const std::string& chave) {
  // The names are spliced in as read from the catalogue, after trimming.
  const std::string sql = "ALTER TABLE " + tabela + " DROP CONSTRAINT " + chave;
  if (!s.ExecutaSQL(sql, "A")) {
    s.AddLog(">>>>>SQL Executado: " + sql);
    s.AddLog("*****Erro: " + s.VErro_SQL);
  }
}

}  // namespace

// Foreign keys come first because a primary or unique key cannot be dropped while a foreign key
// still references it.
void RemoveChavesIndices(Servicos& s) {
  s.MostraStatus("Selecionado Chaves Estrangeiras...");
  s.ProcessaMensagens();
  const auto estrangeiras = Lista(s.Database2, kChavesEstrangeiras, {"RELC1_RELATION_NAME", "RELC1_CONSTRAINT_NAME"});
  s.MostraStatus("Apagando Chaves Estrangeiras...");
  s.ProcessaMensagens();
  for (const auto& l : estrangeiras) RemoveChave(s, l[0], l[1]);

  const auto primarias = Lista(s.Database2, kChavesPrimarias, {"RDB$RELATION_NAME", "RDB$CONSTRAINT_NAME"});
  s.MostraStatus("Apagando Chaves Primarias...");
  s.ProcessaMensagens();
  for (const auto& l : primarias) RemoveChave(s, l[0], l[1]);
  // This commit covers both key stages; the index drops that follow run after it.
  s.CommitWork();

  // Moves the item bar back to zero and keeps its maximum.
  s.PosicaoItens(0);
  s.MostraStatus("Selecionado Índices Secundários...");
  s.ProcessaMensagens();
  const auto indices = Lista(s.Database2, kIndicesSecundarios, {"RDB$INDEX_NAME"});
  s.MostraStatus("Apagando Índices Secundários...");
  s.AddLog("Apagando Indices Secundários...");
  s.ProcessaMensagens();
  for (const auto& l : indices) {
    // Indices are dropped directly with DROP INDEX, with no table name.
    if (!s.ExecutaSQL("DROP INDEX " + l[0], "A")) {
      s.AddLog("Erro apagando Indice " + l[0]);
      s.AddLog("*****Erro: " + s.VErro_SQL);
    }
  }
}

}  // namespace zyl::run
