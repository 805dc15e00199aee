#pragma once
// How the fix-ups run their statements on the target: through the statement
// runner (failures logged and counted, the operation goes on) or directly on
// the connection (a failure is an error that the step's guard or the
// operation's handler reports). In script-only mode a direct statement goes
// to the script like any other, so a difference run never changes the target.
#include <string>
#include <vector>

#include "run/servicos.h"
#include "schema/estrutura.h"

namespace zyl::fixups {

// A change that the older servers took as a write to RDB$RELATION_FIELDS.
// From Firebird 3 on the system tables are read-only and the same change is
// made with ALTER TABLE, only for the columns the write would have selected
// and only where the column is not already in the wanted state.
struct AlteraCatalogo {
  enum class Acao { Nulo, NaoNulo, Dominio };
  // Which columns the write selects by their current RDB$NULL_FLAG.
  enum class Filtro { Todos, FlagUm, FlagNulo };
  Acao acao;
  Filtro filtro;
  const char* tabela;
  std::vector<const char*> campos;
  const char* dominio = nullptr;
};

class Execucao {
 public:
  Execucao(run::Servicos& s, schema::Estrutura& e) : s(s), e(e) {}

  run::Servicos& s;
  schema::Estrutura& e;
  int falhas = 0;  // direct statements that failed under a guard

  // Major version of the target's engine (0 when it cannot be told).
  int versaoMotor();
  bool catalogoSomenteLeitura() { return versaoMotor() >= 3; }

  // Through the runner. On failure logs `linhaErro` (when given), then
  // ">>>>>SQL Executado: " + the statement, then `prefixo` + VErro_SQL.
  bool R(const std::string& sql, const char* linhaErro, const char* prefixo = "*****Erro: ");
  // Directly on the target (or into the script). Throws db::Erro. A type
  // change that the server refuses because the column is already longer is
  // skipped with a log line.
  void D(const std::string& sql);

  // The statements that make `a` on this target: the system-table write as
  // given on older servers, ALTER TABLE statements (possibly none) from
  // Firebird 3 on.
  std::vector<std::string> Comandos(const std::string& sqlCatalogo, const AlteraCatalogo& a);

  // Counts and keeps a failure of a statement run outside the runner, as the
  // runner does for its own.
  void ContaFalha(const std::string& mensagem);

 private:
  int versao_ = -1;
};

// Whether a server message is the refusal to make a column shorter.
bool ReducaoRecusada(const std::string& mensagem);

}  // namespace zyl::fixups
