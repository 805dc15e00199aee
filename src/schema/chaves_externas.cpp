/*
 * Adds to the target each foreign key of the reference that the target lacks, as step 4 of the
 * synchronisation. The list query on the reference yields both sides of each key, with their
 * indices and update and delete rules. A key with a generated name counts as present when the
 * target has a foreign key between the same two tables with the same column lists. A named key
 * counts as present when one of that name exists. Each statement is logged in full and committed
 * on its own.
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
// Step 4: foreign keys

bool Estrutura::ChaveExternaEquivalente(const std::string& tabela, const std::string& campos,
                                        const std::string& referenciada, const std::string& camposReferenciados) {
  db::Consulta& q = Preparada("ChavesExternasEntre", s_.Database2, kSqlChavesExternasEntre);
  q.define(0, tabela);
  q.define(1, referenciada);
  db::Cursor c = q.abre();
  while (c.proxima()) {
    // Both the referencing and the referenced column lists must match, in order.
    if (CamposIndice(NomeLido(c, "RELC1_INDEX_NAME"), 2) == campos &&
        CamposIndice(NomeLido(c, "RELC2_INDEX_NAME"), 2) == camposReferenciados)
      return true;
  }
  return false;
}

void Estrutura::AtualizaChavesExternas() {
  Sessao sessao(*this);
  IniciaPasso("4 - Verificando Chaves Externas (Foreign Keys)....", false);
  db::Consulta qforeign1(s_.Database1, kQFOREIGN1);
  db::Cursor lista = AbreLista(qforeign1, "Atualizando Chaves Externas (Foreign Keys)...", "Atualizando Chaves Externas...");
  // The first row is read before the loop and each next row at its end, so `tem` tells whether a
  // current row exists.
  bool tem = lista.proxima();
  int contador = 1;

  db::Consulta& sqlChaveExterna = Preparada("SqlChaveExterna", s_.Database2, kSqlChaveExterna);
  while (tem) {
    const std::string nome = NomeLido(lista, "RELC1_CONSTRAINT_NAME");
    const std::string tabela = NomeLido(lista, "RELC1_RELATION_NAME");
    const std::string referenciada = NomeLido(lista, "RELC2_RELATION_NAME");
    const std::string indice = NomeLido(lista, "RELC1_INDEX_NAME");
    const std::string indiceReferenciado = NomeLido(lista, "RELC2_INDEX_NAME");
    // Foreign keys with names the server generated are compared by their
    // tables and columns, the others by name.
    bool existe;
    std::vector<std::string> campos, camposReferenciados;
    // Column lists are read only when they are needed: always for generated names, and only on a
    // miss for named keys.
    auto leCampos = [&] {
      campos = SegmentosIndice(indice, 1);
      camposReferenciados = SegmentosIndice(indiceReferenciado, 1);
    };
    if (NomeGerado(nome)) {
      leCampos();
      existe = ChaveExternaEquivalente(tabela, ListaCampos(campos), referenciada, ListaCampos(camposReferenciados));
    } else {
      sqlChaveExterna.define(0, nome);
      existe = !sqlChaveExterna.vazia();
      if (!existe) leCampos();
    }
    if (!existe) {
      std::string sql = "ALTER TABLE " + Nome(tabela) + " ADD ";
      // The CONSTRAINT clause is added only for a name that is present and not generated.
      if (!lista.nulo("RELC1_CONSTRAINT_NAME") && !NomeGerado(nome)) sql += " CONSTRAINT " + Nome(nome);
      sql += " FOREIGN KEY (" + ListaCamposSql(campos) + ")";
      sql += " REFERENCES " + Nome(referenciada);
      sql += " (" + ListaCamposSql(camposReferenciados) + ")";
      if (!lista.nulo("REFC_UPDATE_RULE")) {
        std::string regra = Trim(lista.texto("REFC_UPDATE_RULE"));
        // RESTRICT is left out, so only other rules are written into the statement.
        if (regra != "RESTRICT") sql += " ON UPDATE " + regra;
      }
      if (!lista.nulo("REFC_DELETE_RULE")) {
        std::string regra = Trim(lista.texto("REFC_DELETE_RULE"));
        if (regra != "RESTRICT") sql += " ON DELETE " + regra;
      }
      sql += UsandoIndice(nome, indice);
      s_.MostraStatus("Criando Chave Externa " + nome);
      s_.AddLog("Criando Chave Externa " + nome);
      s_.AddLog(sql);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Chave Externa " + nome, sql, "*****Erro : ");
      // Commits after each created key, even when its statement failed.
      s_.CommitWork();
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}


}  // namespace zyl::schema
