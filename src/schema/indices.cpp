#include "schema/estrutura.h"

#include "schema/consultas.h"
#include "schema/interno.h"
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
    db::Consulta conta(s_.Database1, kContaIndices);
    db::Cursor c = conta.abre();
    int32_t total = c.proxima() ? Inteiro(c, "TOTAL") : 0;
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
    const std::string nome = Trim(lista.texto("RDB$INDEX_NAME"));
    const std::string campos = CamposIndice(nome, 1);
    sqlIndice.define(0, nome);
    bool cria = sqlIndice.vazia();
    if (!cria && CamposIndice(nome, 2) != campos) {
      cria = true;
      std::string drop = "DROP INDEX " + nome;
      if (!s_.ExecutaSQL(drop, "A")) RegistraFalha("Erro apagando Indice " + nome, drop);
    }
    if (cria) {
      std::string u = lista.inteiro("RDB$UNIQUE_FLAG") == 1 ? " UNIQUE" : "";
      std::string d = lista.inteiro("RDB$INDEX_TYPE") == 1 ? " DESCENDING" : "";
      std::string sql = "CREATE " + std::string(" ") + u + " " + d + " INDEX " + nome + " ON " +
                        Trim(lista.texto("RDB$RELATION_NAME")) + "(" + campos + ")";
      s_.MostraStatus("Criando Indice Secundário " + nome + "...");
      s_.AddLog("Criando Indice Secundário " + nome);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Indice " + nome, sql);
    }
    ProximoItem(contador);
    tem = lista.proxima();
  }
  lista.fecha();
  s_.CommitWork();
}


}  // namespace zyl::schema
