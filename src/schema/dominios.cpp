#include "schema/estrutura.h"

#include "schema/consultas.h"
#include "schema/interno.h"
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
  while (tem) {
    std::string nome = Trim(lista.texto("RDB$FIELD_NAME"));
    sqlDominio.define(0, nome);
    if (sqlDominio.vazia()) {
      int32_t subTipo = Inteiro(lista, "RDB$FIELD_SUB_TYPE");
      int32_t segmento = Inteiro(lista, "RDB$SEGMENT_LENGTH");
      std::string tipo = TipoCampo(Inteiro(lista, "RDB$FIELD_TYPE"), subTipo, Inteiro(lista, "RDB$FIELD_SCALE"),
                                   Inteiro(lista, "RDB$CHARACTER_LENGTH"), Inteiro(lista, "RDB$FIELD_PRECISION"),
                                   segmento);
      if (tipo == "BLOB")
        tipo += " SUB_TYPE " + std::to_string(subTipo) + " SEGMENT SIZE " + std::to_string(segmento);
      std::string sql = "CREATE DOMAIN " + nome + " " + tipo;
      if (!lista.nulo("RDB$DEFAULT_SOURCE")) sql += " " + Trim(lista.texto("RDB$DEFAULT_SOURCE"));
      if (lista.inteiro("RDB$NULL_FLAG") == 1) sql += " NOT NULL";
      if (!lista.nulo("RDB$VALIDATION_SOURCE")) sql += " " + Trim(lista.texto("RDB$VALIDATION_SOURCE"));

      s_.MostraStatus("Criando DOMAIN " + nome);
      s_.AddLog("Criando DOMAIN " + nome);
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Dominio " + nome, sql);
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}


}  // namespace zyl::schema
