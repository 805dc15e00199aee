#include "fixups/correcoes.h"

#include "fixups/versao.h"

namespace zyl::fixups {

Correcoes::Correcoes(run::Servicos& s, schema::Estrutura& e) : s_(s), e_(e) {}

bool Correcoes::BeforeUpdate() {
  LeVersoes(s_, true);
  return true;
}

void Correcoes::AfterUpdate() { s_.VAtualizando = false; }

}  // namespace zyl::fixups
