/*
 * Creates in the target each generator that the reference lists and the target lacks. Generators
 * of identity columns and generators whose names take the server's RDB$n or SQL$n form are left
 * alone. Lookups run through a query prepared once for the step.
 */
#include "schema/estrutura.h"

#include <cctype>

#include "schema/consultas.h"
#include "schema/interno.h"
#include "schema/nomes.h"
#include "schema/tipos.h"
#include "support/utils.h"

namespace zyl::schema {

using support::Trim;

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
    const std::string nome = NomeLido(lista, "RDB$GENERATOR_NAME");
    sqlGerador.define(0, nome);
    // The generator of an identity column (system flag 6) comes with its
    // column.
    if (lista.inteiro("RDB$SYSTEM_FLAG") != 6 && sqlGerador.vazia()) {
      // Names the server gives its own generators: RDB$n, SQL$n.
      bool doServidor = (ComecaCom(nome, "RDB$") || ComecaCom(nome, "SQL$")) && nome.size() > 4 &&
                        std::isdigit(static_cast<unsigned char>(nome[4]));
      // Example: RDB$7 and SQL$12 are skipped, while SQL$ABC, and RDB$ with nothing after it, are
      // created.
      if (!doServidor) {
        std::string sql = "CREATE GENERATOR " + Nome(nome);
        s_.AddLog("Criando Gerador de Sequencia " + nome);
        // A failed CREATE is logged and the next generator is still handled.
        if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Gerador de Sequencia " + nome, sql);
      }
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}


}  // namespace zyl::schema
