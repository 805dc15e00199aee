#pragma once
// The check for users still working in a database before it is updated: the
// count of attachments and the list of the application's open logins.
#include <string>

#include "db/fb.h"
#include "run/servicos.h"

namespace zyl::run {

// Number of user attachments to the database of `alvo` other than the one
// this count opens (the server's own system attachments are not users).
// -1 when the count cannot be taken; never throws.
int ContaConexoes(const db::ParametrosConexao& alvo);

// Lists the open logins of the target (`GLOGIN` rows without a logout) and,
// when `NumConexoes` is not 0 and there is one, shows them in the
// connected-users dialog. True: go on with this base; false: the operator
// stopped the run. A target without `GLOGIN` has no open logins (logged).
bool VerificaUsuarios(Servicos& s, int NumConexoes);

}  // namespace zyl::run
