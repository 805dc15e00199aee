/*
 * Keeps to one update run per database. A per-process identity is built once. MarcaConexao writes
 * it into a context variable on the attachment. OutraAtualizacao joins the monitoring tables'
 * context variables to their attachments to find a mark with a different value.
 * ConfereExclusividade marks before it checks, then turns a found run into the operator's message.
 */
#include "run/exclusividade.h"

#include <unistd.h>

#include <chrono>
#include <random>

#include "support/texto.h"
#include "support/utils.h"

namespace zyl::run {

const std::string& IdentidadeDestaExecucao() {
  // The lambda runs once, on first use; static local initialisation is thread-safe, so every
  // attachment gets the same value.
  static const std::string id = [] {
    char host[256] = {};
    // The zeroed buffer, together with size - 1, keeps the name terminated even when it is
    // truncated.
    gethostname(host, sizeof host - 1);
    std::random_device rd;
    const auto agora = std::chrono::system_clock::now().time_since_epoch().count();
    return std::string(host) + "/" + std::to_string(getpid()) + "/" +
           support::BytesParaHex(std::to_string(rd()) + std::to_string(agora)).substr(0, 16);
  }();
  return id;
}

void MarcaConexao(db::Conexao& conexao) { conexao.defineContexto(kMarcaAtualizacao, IdentidadeDestaExecucao()); }

std::optional<std::string> OutraAtualizacao(db::Conexao& conexao) {
  conexao.commit();  // a new snapshot of the monitoring tables
  db::Consulta q(conexao,
                 "SELECT A.MON$REMOTE_PROCESS, A.MON$REMOTE_PID, A.MON$REMOTE_ADDRESS, A.MON$USER, "
                 "A.MON$TIMESTAMP, V.MON$VARIABLE_VALUE "
                 "FROM MON$CONTEXT_VARIABLES V JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID "
                 "WHERE V.MON$VARIABLE_NAME = ? AND V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                 "AND V.MON$VARIABLE_VALUE <> ? ORDER BY A.MON$TIMESTAMP");
  q.define(0, std::string(kMarcaAtualizacao));
  // Excluding this process's own value means its other attachments never count as another run.
  q.define(1, IdentidadeDestaExecucao());
  db::Cursor c = q.abre();
  std::optional<std::string> outra;
  // Only the first row is described: the oldest attachment, by MON$TIMESTAMP.
  if (c.proxima()) {
    std::string d;
    const std::string programa = support::Trim(c.texto(0));
    d += programa.empty() ? "programa" : programa;
    const std::string valor = c.texto(5);  // host/pid/token of the other run
    const size_t barra = valor.find('/');
    const size_t barra2 = barra == std::string::npos ? std::string::npos : valor.find('/', barra + 1);
    // For a mark such as "h1/4321/..." this gives ", processo 4321 em h1". A value without two
    // slashes falls back to MON$REMOTE_PID.
    if (barra2 != std::string::npos)
      d += ", processo " + valor.substr(barra + 1, barra2 - barra - 1) + " em " + valor.substr(0, barra);
    else if (!c.nulo(1))
      d += ", processo " + c.texto(1);
    if (!c.nulo(2)) d += ", endereço " + support::Trim(c.texto(2));
    d += ", usuário " + support::Trim(c.texto(3));
    // Only the first 19 characters of the timestamp text are kept.
    d += ", conectado desde " + c.texto(4).substr(0, 19);
    outra = d;
  }
  c.fecha();
  conexao.commit();
  return outra;
}

std::optional<std::string> ConfereExclusividade(db::Conexao& conexao, const std::string& nome) {
  MarcaConexao(conexao);
  auto outra = OutraAtualizacao(conexao);
  if (!outra) return std::nullopt;
  return "Outra atualização está conectada à base " + nome + " (" + *outra +
         "). Nada foi alterado; aguarde o fim dela e execute de novo.";
}

}  // namespace zyl::run
