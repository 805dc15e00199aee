#include "schema/estrutura.h"

#include "schema/consultas.h"
#include "schema/interno.h"
#include "schema/tipos.h"
#include "support/utils.h"

namespace zyl::schema {

using support::Trim;

namespace {

// Tables that never receive a key from the synchronisation.
constexpr const char* kSemChaves[] = {"RB_FOLDER", "RB_ITEM", "RB_FIELD", "RB_JOIN"};

}  // namespace

bool NomeGerado(const std::string& Constraint) { return ComecaCom(Constraint, "INTEG"); }

// ---------------------------------------------------------------------------
// Primary and unique keys

std::string Estrutura::CamposIndice(const std::string& NomeIndice, int Base) {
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
  const std::string tabela = Trim(Tabela);
  for (const char* t : kSemChaves)
    if (tabela == t) return;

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
    if (!NomeGerado(nome)) sql += " CONSTRAINT " + nome;
    if (ComecaCom(tipo, "PRIMARY"))
      sql += " PRIMARY KEY ";
    else if (ComecaCom(tipo, "UNIQUE"))
      sql += " UNIQUE ";
    sql += "(" + campos + ")";

    s_.AddLog("Criando Chave Primaria " + nome);
    if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Chave Primaria " + nome, sql);
    s_.CommitWork();
  }
}


}  // namespace zyl::schema
