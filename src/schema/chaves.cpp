/*
 * Creates on the target the primary and unique keys that a reference table has and the target
 * lacks. It also provides the column-list helpers that the foreign-key step reuses. A key with a
 * name given by the server (prefix INTEG) is looked for by type and column list, because such
 * names differ between databases. Any other key is looked for by name. Column lists come from
 * index segments read through queries prepared once per name, and each statement is committed on
 * its own.
 */
#include "schema/estrutura.h"

#include "schema/consultas.h"
#include "schema/interno.h"
#include "schema/nomes.h"
#include "schema/tipos.h"
#include "support/utils.h"

namespace zyl::schema {

using support::Trim;

namespace {

// Tables that never receive a key from the synchronisation.
constexpr const char* kSemChaves[] = {"RB_FOLDER", "RB_ITEM", "RB_FIELD", "RB_JOIN"};

}  // namespace

// Only the "INTEG" prefix marks a name as server-generated here.
bool NomeGerado(const std::string& Constraint) { return ComecaCom(Constraint, "INTEG"); }

// ---------------------------------------------------------------------------
// Primary and unique keys

std::vector<std::string> Estrutura::SegmentosIndice(const std::string& NomeIndice, int Base) {
  Sessao sessao(*this);
  // Base 1 reads the reference. Any other value reads the target, each through its own prepared
  // query.
  db::Consulta& q = Base == 1 ? Preparada("QCHAVES1", s_.Database1, kQCHAVES)
                              : Preparada("QCHAVES2", s_.Database2, kQCHAVES);
  q.define(0, NomeIndice);
  std::vector<std::string> r;
  db::Cursor c = q.abre();
  while (c.proxima()) r.push_back(NomeLido(c, "RDB$FIELD_NAME"));
  return r;
}

// For example, {"A","B"} gives "A,B". Lists are compared as strings, so the same columns in
// another order do not match.
std::string ListaCampos(const std::vector<std::string>& campos) {
  std::string r;
  for (size_t i = 0; i < campos.size(); ++i) r += (i ? "," : "") + campos[i];
  return r;
}

// This is the same list with each name passed through Nome, for use in statements.
std::string ListaCamposSql(const std::vector<std::string>& campos) {
  std::string r;
  for (size_t i = 0; i < campos.size(); ++i) r += (i ? "," : "") + Nome(campos[i]);
  return r;
}

std::string Estrutura::CamposIndice(const std::string& NomeIndice, int Base) {
  return ListaCampos(SegmentosIndice(NomeIndice, Base));
}

// For example, key PK_X on index IDX_X gives " USING INDEX " plus Nome("IDX_X"), or the DESCENDING
// form when the reference index type is 1.
std::string Estrutura::UsandoIndice(const std::string& constraint, const std::string& indice) {
  // The index of a key declared without USING INDEX bears the key's name or
  // one the server gave it (RDB$PRIMARYn, RDB$FOREIGNn, RDB$n).
  if (indice.empty() || indice == constraint || ComecaCom(indice, "RDB$")) return {};
  // The index type is read from the reference, because the index is created there.
  db::Consulta& q = Preparada("TipoIndice", s_.Database1, kTipoIndice);
  q.define(0, indice);
  db::Cursor c = q.abre();
  // When the reference has no row for the index, the clause falls back to the ascending form.
  const bool descendente = c.proxima() && c.inteiro("RDB$INDEX_TYPE") == 1;
  return std::string(descendente ? " USING DESCENDING INDEX " : " USING INDEX ") + Nome(indice);
}

bool Estrutura::ChaveEquivalente(const std::string& tabela, const std::string& tipo, const std::string& campos) {
  db::Consulta& q = Preparada("ChavesDaTabela", s_.Database2, kSqlChavesDaTabela);
  q.define(0, tipo);
  q.define(1, tabela);
  db::Cursor c = q.abre();
  // A match needs the same type and exactly the same column list on one of the target table's
  // keys.
  while (c.proxima())
    if (CamposIndice(NomeLido(c, "RDB$INDEX_NAME"), 2) == campos) return true;
  return false;
}

void Estrutura::CriaChavesPrimarias(const std::string& Tabela) {
  Sessao sessao(*this);
  const std::string tabela = SemBrancos(Tabela);
  // These tables return before any query runs, so they never gain a key.
  for (const char* t : kSemChaves)
    if (tabela == t) return;

  db::Consulta& qprimary1 = Preparada("QPRIMARY1", s_.Database1, kQPRIMARY1);
  db::Consulta& sqlChave = Preparada("SqlChave", s_.Database2, kSqlChave);
  qprimary1.define(0, tabela);
  db::Cursor lista = qprimary1.abre();
  while (lista.proxima()) {
    const std::string nome = NomeLido(lista, "RDB$CONSTRAINT_NAME");
    const std::string tipo = Trim(lista.texto("RDB$CONSTRAINT_TYPE"));
    const std::string indice = NomeLido(lista, "RDB$INDEX_NAME");
    // A name the server generated differs from database to database: such a
    // key is present when the table has one of the same type on the same
    // columns.
    std::vector<std::string> campos;
    if (NomeGerado(nome)) {
      campos = SegmentosIndice(indice, 1);
      // A generated-name key counts as present when an equivalent key already exists, whatever its
      // name on the target.
      if (ChaveEquivalente(tabela, tipo, ListaCampos(campos))) continue;
    } else {
      sqlChave.define(0, nome);
      sqlChave.define(1, tabela);
      // A named key is found on the target by name and table alone; its columns are read only when
      // it is missing.
      if (!sqlChave.vazia()) continue;
      campos = SegmentosIndice(indice, 1);
    }

    // The table name is taken from the row of the reference.
    std::string sql = "ALTER TABLE " + Nome(NomeLido(lista, "RDB$RELATION_NAME")) + " ADD ";
    // A generated-name key gets no CONSTRAINT clause, so the target's server names it.
    if (!NomeGerado(nome)) sql += " CONSTRAINT " + Nome(nome);
    // A type that is neither PRIMARY nor UNIQUE adds no keyword.
    if (ComecaCom(tipo, "PRIMARY"))
      sql += " PRIMARY KEY ";
    else if (ComecaCom(tipo, "UNIQUE"))
      sql += " UNIQUE ";
    sql += "(" + ListaCamposSql(campos) + ")";
    sql += UsandoIndice(nome, indice);

    s_.AddLog("Criando Chave Primaria " + nome);
    if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Chave Primaria " + nome, sql);
    // Each key is committed on its own, whether or not it was created.
    s_.CommitWork();
  }
}


}  // namespace zyl::schema
