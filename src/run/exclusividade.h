#pragma once
// One update run at a time on a database: every attachment of a run carries
// a mark (a USER_SESSION context variable holding the run's identity), and a
// run asks the server, through the monitoring tables, whether another run's
// attachment is on the database before it changes anything. Shared by the
// update run and the sincronizar command.
#include <optional>
#include <string>

#include "db/fb.h"

namespace zyl::run {

// Name of the context variable that marks the attachments of an update run.
inline constexpr const char* kMarcaAtualizacao = "ZYL_ATUALIZADOR";

// This process's identity as written in the mark: host, process id and a
// value of its own (the same for every attachment of the process).
const std::string& IdentidadeDestaExecucao();

// Marks the attachment of `conexao` as one of this run, now when it is open
// and again whenever it is opened again (the pipeline reconnects the target
// after step 7). Throws db::Erro.
void MarcaConexao(db::Conexao& conexao);

// Another update run attached to the database of `conexao` (an attachment
// with the mark of another process): a description of it (program, process,
// address, user, since when), or nothing. Commits the connection's work
// first, so that the monitoring tables are read afresh. The server shows
// a user other than the owner and SYSDBA only their own attachments. Throws
// db::Erro.
std::optional<std::string> OutraAtualizacao(db::Conexao& conexao);

// Marks `conexao` and checks it: the message for the operator when another
// update run is attached to the database ("Outra atualização ..."), or
// nothing. `nome` names the database in the message.
std::optional<std::string> ConfereExclusividade(db::Conexao& conexao, const std::string& nome);

}  // namespace zyl::run
