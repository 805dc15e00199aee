/*
 * Builds the reference database in a base's directory. ZYLTMP.FDB is copied over ArquivoDolar,
 * Database1 is pointed at ZYL.PRG and Database2 at the copy, and both are opened. The version
 * dialog then runs on the master, and the version is read back. Estrutura::AtualizaEstrutura then
 * fills the copy. Both connections are reopened to stamp the version, and the log is written. Each
 * failure is caught, the connections are closed, and the log is still written.
 */
#include "run/preparacao.h"

#include <exception>

#include "run/atualizacao.h"
#include "run/backup.h"
#include "schema/estrutura.h"

namespace zyl::run {
namespace {

// VERSAO_BASE of the first row of GDIVERSOS ("" when there is none).
std::string VersaoDe(db::Conexao& c, const char* sql) {
  db::Consulta q(c, sql);
  db::Cursor cur = q.abre();
  // An empty GDIVERSOS gives an empty version.
  return cur.proxima() ? cur.texto("VERSAO_BASE") : std::string();
}

}  // namespace

bool DialogoVersao(Servicos& s) {
  const std::string atual = VersaoDe(s.Database1, "SELECT * FROM GDIVERSOS");
  const auto nova = s.tela().versaoBase(atual);
  if (!nova) return false;
  // There is no WHERE, so every row of GDIVERSOS receives the version.
  db::Consulta u(s.Database1, "UPDATE GDIVERSOS SET VERSAO_BASE = ?");
  u.define(0, *nova);
  u.executa();
  s.Database1.commit();
  return true;
}

void CarimbaVersao(Servicos& s, const std::string& versao) {
  auto total = s.Database2.valorTexto("SELECT COUNT(*) TOT FROM GDIVERSOS");
  // Only a count read as "0" inserts; a missing count value falls through to the UPDATE.
  db::Consulta q(s.Database2, total && *total == "0" ? "INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES (?)"
                                                     : "UPDATE GDIVERSOS SET VERSAO_BASE = ?");
  q.define(0, versao);
  q.executa();
  s.Database2.commit();
}

FimAtualizacao Atualizacao::CriaReferencia(const support::BaseSelecionada& base) {
  erro_.clear();
  const std::string caminho = support::GetCaminho(base);
  try {
    s_.Database1.fecha();
    // Both connections are closed first, so the next abre uses the parameters changed below.
    s_.Database2.fecha();
    auto& mestre = s_.Database1.parametros();
    auto& nova = s_.Database2.parametros();
    // The default credentials are taken once, from the master connection as it stood on the first
    // call; the configured password is used when the master has none.
    if (senhaPadrao_.empty()) {
      usuarioPadrao_ = mestre.usuario;
      senhaPadrao_ = mestre.senha.empty() ? cfg_.senhaPadrao : mestre.senha;
    }
    mestre.database = support::GetConexao(base, "ZYL.PRG");
    nova.database = support::GetConexao(base, support::ArquivoDolar);
    Credenciais(mestre, base);
    Credenciais(nova, base);

    const std::string modelo = caminho + "ZYLTMP.FDB";
    if (!ArquivoExiste(modelo)) {
      s_.tela().informa("Arquivo " + caminho + "ZYLTMP.FDB não Encontrado !!!");
      return FimAtualizacao::ArquivoAusente;
    }
    // With replacement on, a reference left by an earlier preparation is overwritten; a failed
    // copy leaves it intact.
    const std::string falhaCopia = CopiaArquivo(modelo, caminho + support::ArquivoDolar, true);
    if (!falhaCopia.empty()) {
      erro_ = "Não foi possível Criar o arquivo " + support::ArquivoDolar + "!";
      s_.tela().informa(erro_);
      // The operator sees the short message, while erro_ also keeps the system reason.
      erro_ += " (" + falhaCopia + ")";
      return FimAtualizacao::Erro;
    }

    s_.MostraStatus("Conectando com o Banco de Dados...");
    s_.ProcessaMensagens();
    s_.Database1.abre();
    s_.Database2.abre();
    DialogoVersao(s_);
    // The version is read back whether or not the dialog wrote one, so a cancelled dialog keeps
    // the master's current version.
    s_.VVersaoNova = VersaoDe(s_.Database1, "SELECT VERSAO_BASE FROM GDIVERSOS");

    // The new reference starts from an empty template: every step does its
    // work, and the statements are run, whatever an earlier run left set.
    s_.VAtualizando = false;
    s_.VGeraArquivo = false;
    {
      schema::Estrutura estrutura(s_);
      estrutura.AtualizaEstrutura();
    }
    s_.Database1.fecha();
    s_.Database2.fecha();
    s_.Database1.abre();
    s_.Database2.abre();
    CarimbaVersao(s_, s_.VVersaoNova);
    s_.Database1.fecha();
    s_.Database2.fecha();
    // The log is written on success too, not only on the error path.
    s_.GravaLog();
  } catch (const std::exception& e) {
    erro_ = e.what();
    // An exception with an empty message still leaves a non-empty erro_.
    if (erro_.empty()) erro_ = "erro desconhecido";
    s_.AddLog("Preparação da referência interrompida por erro: " + erro_);
    // Failures while closing or writing the log are swallowed, so the original error is the one
    // reported.
    try {
      if (s_.Database1.aberta()) s_.Database1.fecha();
      if (s_.Database2.aberta()) s_.Database2.fecha();
    } catch (const std::exception&) {
    }
    try {
      s_.GravaLog();
    } catch (const std::exception&) {
    }
    return FimAtualizacao::Erro;
  }
  s_.tela().informa("Arquivo Dólar Criado !!!");
  s_.tela().mostraFinal();
  return FimAtualizacao::Concluida;
}

}  // namespace zyl::run
