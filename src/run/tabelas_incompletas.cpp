/*
 * Finds user tables in a database that have catalogue rows but no format, and counts the rows of
 * each. It drops the empty ones on the target when the reference holds a real table of the same
 * name. TabelasIncompletas gathers the names with one cursor and closes it before counting each
 * table. It then commits, so its reads end before ReparaTabelasIncompletas logs and drops
 * anything. Drops go through Servicos::ExecutaSQL, and a commit follows whenever any incomplete
 * table was found.
 */
#include "run/tabelas_incompletas.h"

#include "support/utils.h"

namespace zyl::run {

namespace {

// Quotes a name and doubles any quote inside it, so ab"c becomes "ab""c".
std::string Identificador(const std::string& nome) {
  std::string r = "\"";
  for (char c : nome) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

bool ExisteNaReferencia(db::Conexao& ref, const std::string& nome) {
  // The reference table must be neither a view nor formatless itself; otherwise dropping would
  // gain nothing.
  db::Consulta q(ref,
                 "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ? AND RDB$VIEW_BLR IS NULL AND "
                 "RDB$FORMAT IS NOT NULL");
  q.define(0, nome);
  return !q.vazia();
}

}  // namespace

std::vector<TabelaIncompleta> TabelasIncompletas(db::Conexao& conexao) {
  std::vector<TabelaIncompleta> r;
  {
    db::Consulta q(conexao,
                   "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$FORMAT IS NULL "
                   "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL AND RDB$EXTERNAL_FILE IS NULL "
                   "AND COALESCE(RDB$RELATION_TYPE, 0) IN (0, 4, 5) ORDER BY RDB$RELATION_NAME");
    // This block ends before counting starts, so the name cursor is already closed when each COUNT
    // runs.
    db::Cursor c = q.abre();
    while (c.proxima()) r.push_back({support::Trim(c.texto(0)), std::nullopt});
  }
  for (TabelaIncompleta& t : r) {
    try {
      db::Consulta q(conexao, "SELECT COUNT(*) FROM " + Identificador(t.nome));
      db::Cursor c = q.abre();
      if (c.proxima()) t.linhas = c.inteiro(0);
    } catch (const db::ErroBloqueio&) {
      throw;
    } catch (const db::Erro&) {
      t.linhas = std::nullopt;  // the engine cannot read it at all
    }
  }
  // Ends the transaction opened by the reads above.
  conexao.commit();
  return r;
}

std::vector<std::string> ReparaTabelasIncompletas(Servicos& s) {
  std::vector<std::string> excluidas;
  const std::vector<TabelaIncompleta> tabelas = TabelasIncompletas(s.Database2);
  for (const TabelaIncompleta& t : tabelas) {
    s.AddLog("Tabela incompleta (sem formato; sua criação foi interrompida): " + t.nome);
    // Unreadable tables, tables holding rows, and tables missing from the reference are each kept,
    // with the reason logged.
    if (!t.linhas) {
      s.AddLog("Tabela " + t.nome + " não pôde ser lida: mantida como está; corrija-a manualmente.");
      continue;
    }
    if (*t.linhas > 0) {
      s.AddLog("Tabela " + t.nome + " contém " + std::to_string(*t.linhas) +
               " registro(s): mantida como está; corrija-a manualmente.");
      continue;
    }
    if (!ExisteNaReferencia(s.Database1, t.nome)) {
      s.AddLog("Tabela " + t.nome + " não existe na base de referência: mantida como está.");
      continue;
    }
    // In script-only mode the check ends before any statement is issued, so nothing reaches the
    // script either.
    if (s.VGeraArquivo) {
      s.AddLog("Apenas verificar Diferença: a tabela " + t.nome + " não foi excluída nem criada de novo.");
      continue;
    }
    const std::string sql = "DROP TABLE " + Identificador(t.nome);
    s.AddLog("Excluindo Tabela incompleta " + t.nome + " para criá-la de novo a partir da referência");
    if (s.ExecutaSQL(sql, "A")) {
      excluidas.push_back(t.nome);
    } else {
      s.AddLog("Erro Excluindo Tabela incompleta " + t.nome);
      s.AddLog(">>>>>SQL Executado: " + sql);
      s.AddLog("*****Erro: " + s.VErro_SQL);
    }
  }
  // Commits when any incomplete table was found, even if none was dropped.
  if (!tabelas.empty()) s.CommitWork();
  return excluidas;
}

}  // namespace zyl::run
