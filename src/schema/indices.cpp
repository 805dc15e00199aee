/*
 * Brings the target's secondary indices in line with the reference. An index missing from the
 * target is created. An index whose target column list differs from the reference's is dropped and
 * created again. The item bar total comes from a separate count query instead of AbreLista. The
 * step ends by closing the list and calling CommitWork.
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
// Step 3: secondary indices

void Estrutura::AtualizaIndices() {
  Sessao sessao(*this);
  IniciaPasso("3 - Verificando Índices Secundários (INDEX)", false);

  {
    // The count query is opened and closed in its own block before the list is opened; with no row
    // the total is 0.
    db::Consulta conta(s_.Database1, kContaIndices);
    db::Cursor c = conta.abre();
    int32_t total = c.proxima() ? Inteiro(c, "TOTAL") : 0;
    // Unlike AbreLista, the item bar keeps the step bar's current position instead of starting at
    // 0.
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
    const std::string nome = NomeLido(lista, "RDB$INDEX_NAME");
    // The columns are read from the reference (Base 1) and joined as "A,B" so they can be compared
    // with what CamposIndice gives for the target (Base 2).
    const std::vector<std::string> segmentos = SegmentosIndice(nome, 1);
    const std::string campos = ListaCampos(segmentos);
    sqlIndice.define(0, nome);
    bool cria = sqlIndice.vazia();
    // Example: reference "A,B" against target "B,A" drops the index and creates it again. If the
    // drop fails it is only logged and the creation is still attempted.
    if (!cria && CamposIndice(nome, 2) != campos) {
      cria = true;
      std::string drop = "DROP INDEX " + Nome(nome);
      if (!s_.ExecutaSQL(drop, "A")) {
        s_.AddLog("Erro apagando Indice " + nome);
        s_.AddLog("*****Erro: " + s_.VErro_SQL);
      }
    }
    if (cria) {
      std::string u = lista.inteiro("RDB$UNIQUE_FLAG") == 1 ? " UNIQUE" : "";
      std::string d = lista.inteiro("RDB$INDEX_TYPE") == 1 ? " DESCENDING" : "";
      // An expression index has no columns: it is declared by its expression.
      const std::string alvo =
          lista.nulo("RDB$EXPRESSION_SOURCE")
              ? "(" + ListaCamposSql(segmentos) + ")"
              : " COMPUTED BY " + FonteFechada(Trim(lista.texto("RDB$EXPRESSION_SOURCE")));
      // Absent flags leave extra blanks, as in "CREATE   UNIQUE  INDEX IX ON T(A,B)", which the
      // parser ignores.
      std::string sql = "CREATE " + std::string(" ") + u + " " + d + " INDEX " + Nome(nome) + " ON " +
                        Nome(NomeLido(lista, "RDB$RELATION_NAME")) + alvo;
      s_.MostraStatus("Criando Indice Secundário " + nome + "...");
      s_.AddLog("Criando Indice Secundário " + nome);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Indice " + nome, sql);
    }
    ProximoItem(contador);
    tem = lista.proxima();
  }
  lista.fecha();
  // Called once, after every index statement of the step has run.
  s_.CommitWork();
}


}  // namespace zyl::schema
