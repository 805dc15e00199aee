/*
 * Runs fix-up statements on Database2 for Execucao. R goes through ExecutaSQL and logs a failure.
 * D runs directly, or writes to the script in difference mode, and tolerates a refused column
 * shrink. Comandos replaces a catalog update with per-field ALTER TABLE statements when
 * catalogoSomenteLeitura holds.
 */
#include "fixups/execucao.h"

#include <cstdlib>

#include "support/utils.h"

namespace zyl::fixups {

int Execucao::versaoMotor() {
  // A negative versao_ means not yet asked; setting 0 first caches a failed query so it is never
  // retried.
  if (versao_ >= 0) return versao_;
  versao_ = 0;
  try {
    auto v = s.Database2.valorTexto("SELECT RDB$GET_CONTEXT('SYSTEM','ENGINE_VERSION') FROM RDB$DATABASE");
    // atoi stops at the first dot, so "3.0.10" gives 3.
    if (v) versao_ = std::atoi(support::Trim(*v).c_str());
  } catch (const db::Erro&) {
    // Servers before 2.1 have no such context: an old server.
  }
  return versao_;
}

bool Execucao::R(const std::string& sql, const char* linhaErro, const char* prefixo) {
  // prefixo must not be null; linhaErro may be, and then only the statement and the error are
  // logged.
  if (s.ExecutaSQL(sql, "A")) return true;
  if (linhaErro) s.AddLog(linhaErro);
  s.AddLog(">>>>>SQL Executado: " + sql);
  s.AddLog(prefixo + s.VErro_SQL);
  return false;
}

bool ReducaoRecusada(const std::string& mensagem) {
  return mensagem.find("New size specified for column") != std::string::npos &&
         mensagem.find("must be at least") != std::string::npos;
}

void Execucao::D(const std::string& sql) {
  if (s.VGeraArquivo) {
    s.AddSQL(sql + ";");
    return;
  }
  try {
    s.Database2.executa(sql);
  } catch (const db::Erro& e) {
    // Only a refused shrink is swallowed; every other server error propagates.
    if (!ReducaoRecusada(e.what())) throw;
    s.AddLog("Tamanho do campo mantido, o campo já é maior: " + sql);
  }
}

void Execucao::ContaFalha(const std::string& mensagem) {
  s.VErro_SQL = mensagem;
  ++s.vErrorsCount;
  // The third failure sets vErrors to "3 errors".
  s.vErrors = std::to_string(s.vErrorsCount) + " errors";
  s.tela().erros(s.vErrors);
}

std::vector<std::string> Execucao::Comandos(const std::string& sqlCatalogo, const AlteraCatalogo& a) {
  if (!catalogoSomenteLeitura()) return {sqlCatalogo};
  std::vector<std::string> r;
  db::Consulta q(s.Database2,
                 "SELECT RDB$NULL_FLAG, RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS "
                 "WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?");
  for (const char* campo : a.campos) {
    q.define(0, std::string(a.tabela));
    q.define(1, std::string(campo));
    db::Cursor c = q.abre();
    if (!c.proxima()) continue;
    const bool flagNulo = c.nulo(0);
    // A NULL flag counts as nullable, so FlagUm skips the field and FlagNulo keeps it.
    const bool naoNulo = !flagNulo && c.inteiro(0) == 1;
    // Trimmed because CHAR text keeps its padding, which would make every domain compare unequal.
    const std::string origem = support::Trim(c.texto(1));
    c.fecha();
    if (a.filtro == AlteraCatalogo::Filtro::FlagUm && !naoNulo) continue;
    if (a.filtro == AlteraCatalogo::Filtro::FlagNulo && !flagNulo) continue;
    const std::string alter = std::string("ALTER TABLE ") + a.tabela + " ALTER " + campo;
    switch (a.acao) {
      case AlteraCatalogo::Acao::Nulo:
        // For example, field F of T with RDB$NULL_FLAG 1 gives "ALTER TABLE T ALTER F DROP NOT
        // NULL"; a nullable field gives nothing.
        if (naoNulo) r.push_back(alter + " DROP NOT NULL");
        break;
      case AlteraCatalogo::Acao::NaoNulo:
        if (!naoNulo) r.push_back(alter + " SET NOT NULL");
        break;
      case AlteraCatalogo::Acao::Dominio:
        if (origem != a.dominio) r.push_back(alter + " TYPE " + a.dominio);
        break;
    }
  }
  return r;
}

}  // namespace zyl::fixups
