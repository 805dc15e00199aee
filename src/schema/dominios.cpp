/*
 * Creates in the target each domain of the reference for which the target has no domain of that
 * name, one CREATE DOMAIN per missing name. The statement is built from the reference's RDB$FIELDS
 * row: the full type text, then the default, NOT NULL, check and collation. A single Caracteres is
 * built for the whole loop and shared by every TipoCompleto and Colacao call.
 */
#include "schema/estrutura.h"

#include "schema/consultas.h"
#include "schema/definicao.h"
#include "schema/interno.h"
#include "schema/nomes.h"
#include "schema/tipos.h"
#include "support/utils.h"

namespace zyl::schema {

using support::Trim;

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
  const Caracteres caracteres(s_.Database1);
  while (tem) {
    const std::string nome = NomeLido(lista, "RDB$FIELD_NAME");
    sqlDominio.define(0, nome);
    // A domain that already exists in the target is never altered, even if its type differs from
    // the reference.
    if (sqlDominio.vazia()) {
      std::string sql = "CREATE DOMAIN " + Nome(nome) + " " + TipoCompleto(lista, s_.Database1, nome, caracteres);
      if (!lista.nulo("RDB$DEFAULT_SOURCE")) sql += " " + FonteFechada(Trim(lista.texto("RDB$DEFAULT_SOURCE")));
      if (lista.inteiro("RDB$NULL_FLAG") == 1) sql += " NOT NULL";
      if (!lista.nulo("RDB$VALIDATION_SOURCE"))
        sql += " " + FonteFechada(Trim(lista.texto("RDB$VALIDATION_SOURCE")));
      // No COLLATE clause is attempted when the reference stores no collation id for the domain.
      if (!lista.nulo("RDB$COLLATION_ID"))
        sql += caracteres.Colacao(Inteiro(lista, "RDB$CHARACTER_SET_ID"), Inteiro(lista, "RDB$COLLATION_ID"));

      s_.MostraStatus("Criando DOMAIN " + nome);
      s_.AddLog("Criando DOMAIN " + nome);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Dominio " + nome, sql);
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}


}  // namespace zyl::schema
