/*
 * Checks a target for users before an update. ContaConexoes counts attachments through the
 * monitoring tables on its own short-lived connection. VerificaUsuarios reads GLOGIN through
 * Database2 and shows the dialog only when both sources report someone.
 */
#include "run/conexoes.h"

#include <exception>
#include <utility>
#include <vector>

#include "fixups/versao.h"
#include "support/texto.h"

namespace zyl::run {

int ContaConexoes(const db::ParametrosConexao& alvo) {
  try {
    // This is a separate attachment, so CURRENT_CONNECTION excludes only the counting attachment
    // itself.
    db::Conexao c(alvo);
    c.abre();
    auto n = c.valorTexto(
        "SELECT COUNT(1) AS USUSARIOS FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND "
        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    c.fecha();
    // When there is no row the count is 0. Any exception, including one from stoi, gives -1.
    return n ? std::stoi(*n) : 0;
  } catch (const std::exception&) {
    return -1;
  }
}

bool VerificaUsuarios(Servicos& s, int NumConexoes) {
  const std::string rotulo = "Existem " + std::to_string(NumConexoes) + " conexões ativas neste banco.";
  std::vector<std::pair<std::string, std::string>> logins;
  if (!fixups::TabelaExiste(s.Database2, "GLOGIN")) {
    s.AddLog("Tabela GLOGIN não encontrada no destino: nenhum login aberto a verificar");
  } else {
    db::Consulta q(s.Database2, "SELECT * FROM GLOGIN WHERE SAIDA IS NULL");
    db::Cursor c = q.abre();
    while (c.proxima())
      logins.emplace_back(support::ParaExibicao(c.texto("USUARIO")), support::ParaExibicao(c.texto("COMPUTADOR")));
  }
  // A count of -1 is not 0, so when the count failed but open logins exist, the dialog is still
  // shown.
  if (NumConexoes == 0 || logins.empty()) return true;
  return s.tela().usuariosConectados(rotulo, logins);
}

}  // namespace zyl::run
