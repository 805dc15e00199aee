/*
 * Reads and writes the base version kept in GDIVERSOS on the reference (Database1) and the target
 * (Database2), and answers the version gates by comparing the versions as text after padding. In
 * script-only mode (VGeraArquivo) the statements that would change the target go to the script
 * through AddSQL instead of being run.
 */
#include "fixups/versao.h"

#include "schema/consultas.h"
#include "support/texto.h"
#include "support/utils.h"

namespace zyl::fixups {

namespace {

using schema::kSqlTabela;
constexpr const char* kCriaGdiversos = "CREATE TABLE GDIVERSOS (VERSAO_BASE VARCHAR(10),DATA_ATUALIZACAO DATE)";
constexpr const char* kLeVersao = "SELECT VERSAO_BASE FROM GDIVERSOS";

std::string LeVersao(db::Conexao& c) {
  db::Consulta q(c, kLeVersao);
  db::Cursor cur = q.abre();
  // No row, or a NULL version, reads as empty; only the first row is looked at.
  if (!cur.proxima() || cur.nulo(0)) return {};
  return cur.texto(0);
}

}  // namespace

std::string PadronizaVersao(const std::string& versao) {
  // Only a 7-character version lines up with an 8-character one: "3.10.01" becomes "03.10.01", but
  // "10.1.1" becomes "010.1.1".
  return versao.size() < 8 ? "0" + versao : versao;
}

int ComparaVersao(const std::string& a, const std::string& b) {
  // Bytes compare like the code units of the texts (versions are ASCII).
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool Abaixo(const std::string& V, const std::string& T) {
  // A target without a version reads as "0" after padding; it is not blank, but as a prefix it is
  // still below any padded threshold.
  return support::Trim(V).empty() || ComparaVersao(V, PadronizaVersao(T)) < 0;
}

bool AteInclusive(const std::string& V, const std::string& T) {
  return support::Trim(V).empty() || ComparaVersao(V, PadronizaVersao(T)) <= 0;
}

bool Janela(const std::string& V, const std::string& A, const std::string& B) {
  return support::Trim(V).empty() ||
         (ComparaVersao(PadronizaVersao(A), V) <= 0 && ComparaVersao(V, PadronizaVersao(B)) < 0);
}

bool TabelaExiste(db::Conexao& conexao, const std::string& tabela) {
  db::Consulta q(conexao, kSqlTabela);
  q.define(0, tabela);
  return !q.vazia();
}

void GravaVersao(run::Servicos& s) {
  int64_t total = 0;
  // In script-only mode the table may exist only in the script.
  if (!s.VGeraArquivo || TabelaExiste(s.Database2, "GDIVERSOS")) {
    db::Consulta q(s.Database2, "SELECT COUNT(*) as TOT FROM GDIVERSOS");
    db::Cursor c = q.abre();
    if (c.proxima()) total = c.inteiro("TOT");
  }
  const std::string sql = total == 0
                              ? "INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES (" + support::Literal(s.VVersaoNova) + ")"
                              : "UPDATE GDIVERSOS SET VERSAO_BASE = " + support::Literal(s.VVersaoNova);
  if (s.VGeraArquivo)
    s.AddSQL(sql + ";");
  else
    s.Database2.executa(sql);
}

void LeVersoes(run::Servicos& s, bool criaTabela) {
  bool alvoTemTabela = TabelaExiste(s.Database2, "GDIVERSOS");
  if (!alvoTemTabela && criaTabela) {
    if (s.VGeraArquivo) {
      s.AddSQL(std::string(kCriaGdiversos) + ";");
    } else {
      s.Database2.executa(kCriaGdiversos);
      // Set only when the table was really created; in script-only mode it stays false and the
      // target's version reads as empty.
      alvoTemTabela = true;
    }
  }
  // With `criaTabela` the reference is read without checking for the table, so a missing table
  // raises an error.
  if (criaTabela || TabelaExiste(s.Database1, "GDIVERSOS"))
    s.VVersaoNova = LeVersao(s.Database1);
  else
    s.VVersaoNova.clear();
  s.VVersaoAnterior = PadronizaVersao(alvoTemTabela ? LeVersao(s.Database2) : std::string());
}

}  // namespace zyl::fixups
