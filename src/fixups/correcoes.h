#pragma once
// The version-gated fix-ups: BeforeUpdate prepares a target for the
// synchronisation (gated steps, then the structural repairs and drops of
// every run); AfterUpdate finishes it (gated steps, the report-generator
// trigger, the version write, the parameter and message refreshes, the
// complement-field registration).
#include "run/servicos.h"
#include "schema/estrutura.h"

namespace zyl::fixups {

class Execucao;

class Correcoes {
 public:
  Correcoes(run::Servicos& s, schema::Estrutura& e);

  // Runs the pre-update fix-ups. False when the operator chose, at the early
  // stop, to end the program: the caller must then change nothing more in
  // the target and end.
  bool BeforeUpdate();
  // Runs the post-update fix-ups; clears VAtualizando in every case.
  void AfterUpdate();

  // Failures of direct statements so far (reported by a step's guard or by
  // the operation's handler); the runner's failures are in vErrorsCount.
  int Falhas() const { return falhas_; }

 private:
  // The repairs and drops run at every update, after the gated steps.
  void CaudaAntes(Execucao& x);
  void CaudaDepois(Execucao& x);

  run::Servicos& s_;
  schema::Estrutura& e_;
  int falhas_ = 0;
};

}  // namespace zyl::fixups
