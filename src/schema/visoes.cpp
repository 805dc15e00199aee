/*
 * Step 7 of the structure update creates in Database2 each view of Database1 whose name the target
 * does not know. It builds CREATE VIEW from the column names read through QVIEWCOL and the stored
 * view source; views that already exist are never altered or recreated.
 */
#include "schema/estrutura.h"

#include "schema/consultas.h"
#include "schema/interno.h"
#include "schema/nomes.h"
#include "schema/tipos.h"
#include "support/utils.h"

namespace zyl::schema {

using support::Trim;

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
    const std::string nome = NomeLido(lista, "RDB$RELATION_NAME");
    // A view whose name the target already knows is left as it is.
    sqlVisao.define(0, nome);
    // An empty result means the target has no view of that name.
    if (sqlVisao.vazia()) {
      std::string sql = "CREATE VIEW " + Nome(nome) + " (";
      qviewcol.define(0, nome);
      db::Cursor cols = qviewcol.abre();
      bool temCol = cols.proxima();
      while (temCol) {
        sql += NomeComoLido(cols.texto("RDB$FIELD_NAME"));
        temCol = cols.proxima();
        // The comma goes only between names, so the list never ends with a separator.
        if (temCol) sql += ",";
      }
      cols.fecha();
      sql += " ) AS " + FonteFechada(lista.texto("RDB$VIEW_SOURCE"));
      s_.AddLog("Criando Visão " + nome);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Visão " + nome, sql);
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}


}  // namespace zyl::schema
