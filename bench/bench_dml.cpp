// Bulk DML through the statement runner: 10,000 single-row INSERTs with
// Servicos::ExecutaSQL (mode "A", statements executed) into a fresh
// database, with the shared work transaction ended by "COMMIT WORK" and with
// a commit per statement; forced writes on and off. For comparison, the same
// rows through one prepared statement in one transaction.
//
//   bench_dml [--dir WORKDIR] [--linhas N]
#include <cstdio>
#include <string>

#include "comum.h"
#include "db/fb.h"
#include "run/servicos.h"

using namespace zyl;
using namespace zyl::bench;

namespace {

// The one table every case creates, with the same shape for the statement-runner cases and the
// prepared reference: an integer primary key, text, a numeric value and a date.
const char* kTabela =
    "CREATE TABLE MOVIMENTO (ID INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(60), VALOR NUMERIC(15,2), "
    "DATAEMISSAO DATE)";

// Each case gets a new file at the same path. The old file is removed first so that db::CriaBase
// never meets an existing database. Forced writes are switched off only when fw is false;
// otherwise the setting stays as creation left it.
std::string NovaBase(const std::string& dir, bool fw) {
  std::string base = dir + "/dml.fdb";
  RemoveArquivo(base);
  db::ParametrosConexao p;
  p.database = base;
  db::CriaBase(p);
  if (!fw) ForcedWrites(base, false);
  return base;
}

int64_t Conta(db::Conexao& cx) { return std::stoll(cx.valorTexto("SELECT COUNT(*) FROM MOVIMENTO").value_or("0")); }

struct Resultado {
  double segundos;
  int falhas;
  int64_t linhas;
};

// The table is created before the timer starts, so only the INSERT loop and the final CommitWork
// are timed; the rows are counted afterwards, untimed. Each INSERT is literal SQL: i = 1234 gives
// VALUES (1234, 'Movimento número 1234', 234.25, '2024-06-01').
Resultado PeloExecutaSQL(const std::string& base, db::PoliticaCommit politica, int n) {
  run::Tela tela;
  run::Servicos s(tela);
  s.Database2.parametros().database = base;
  s.Database2.definePolitica(politica);
  s.Database2.abre();
  s.ExecutaSQL(kTabela, "A");
  Cronometro c;
  for (int i = 1; i <= n; ++i) {
    s.ExecutaSQL("INSERT INTO MOVIMENTO (ID, DESCRICAO, VALOR, DATAEMISSAO) VALUES (" + std::to_string(i) +
                     ", 'Movimento número " + std::to_string(i) + "', " + std::to_string(i % 1000) + ".25, '2024-06-01')",
                 "A");
  }
  // Ends the shared work transaction, so that rows left open under the Trabalho policy are
  // committed before they are counted; this commit falls inside the measured time.
  s.CommitWork();
  Resultado r{c.segundos(), s.vErrorsCount, 0};
  r.linhas = Conta(s.Database2);
  s.Database2.fecha();
  return r;
}

// The floor for comparison: one statement prepared once, bound and executed per row, one commit.
// It has no failure counter of its own, so falhas is reported as 0.
Resultado Preparado(const std::string& base, int n) {
  db::ParametrosConexao p;
  p.database = base;
  db::Conexao cx(p);
  cx.abre();
  cx.executa(kTabela);
  Cronometro c;
  db::Consulta q(cx, "INSERT INTO MOVIMENTO (ID, DESCRICAO, VALOR, DATAEMISSAO) VALUES (?, ?, ?, ?)");
  for (int i = 1; i <= n; ++i) {
    // The key is bound as a 64-bit integer. The value is bound as text built the same way as in
    // the literal SQL, e.g. i = 1234 gives "234.25".
    q.define(0, int64_t{i});
    q.define(1, "Movimento número " + std::to_string(i));
    q.define(2, std::to_string(i % 1000) + ".25");
    q.define(3, std::string("2024-06-01"));
    q.executa();
  }
  cx.commit();
  Resultado r{c.segundos(), 0, Conta(cx)};
  cx.fecha();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/tmp/zyl-bench";
  int n = 10000;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--dir")
      dir = argv[i + 1];
    else if (a == "--linhas")
      n = std::stoi(argv[i + 1]);
  }
  try {
    db::PreparaAmbiente();
    std::printf("INSERTs de uma linha pelo ExecutaSQL (modo \"A\"), %d linhas, base nova, motor embutido\n", n);
    std::printf("Máquina: %s\n\n", Maquina().c_str());
    std::printf("%s | %s | %s | %s | %s\n", Coluna("forced writes", 13, false).c_str(),
                Coluna("modo", 46, false).c_str(), Coluna("segundos", 8).c_str(), Coluna("linhas/s", 9).c_str(),
                Coluna("falhas", 6).c_str());
    // The dashes equal the five column widths plus 12 for the four " | " separators (4 × 3).
    std::printf("%s\n", std::string(13 + 46 + 8 + 9 + 6 + 12, '-').c_str());
    // For each forced-writes setting the three cases run in order, each on a new base that is
    // removed afterwards, so no case sees rows left by another.
    for (bool fw : {true, false}) {
      struct Caso {
        const char* nome;
        int tipo;
      };
      for (Caso caso : {Caso{"Trabalho (transação de trabalho + COMMIT WORK)", 0},
                        Caso{"PorComando (commit a cada comando)", 1},
                        Caso{"referência: 1 comando preparado, 1 transação", 2}}) {
        std::string base = NovaBase(dir, fw);
        // tipo 2 runs the prepared reference; tipo 0 and tipo 1 pick the Trabalho and PorComando
        // commit policies for the statement runner.
        Resultado r = caso.tipo == 2 ? Preparado(base, n)
                                     : PeloExecutaSQL(base, caso.tipo == 0 ? db::PoliticaCommit::Trabalho
                                                                           : db::PoliticaCommit::PorComando,
                                                      n);
        // linhas/s is n divided by the seconds, cut to a long: 10000 rows in 2.5 s gives 4000. The
        // table's row count is appended only when it differs from n, which shows rows lost to
        // failed statements.
        std::printf("%s | %s | %s | %s | %s%s\n", Coluna(fw ? "on" : "off", 13, false).c_str(),
                    Coluna(caso.nome, 46, false).c_str(), Coluna(Fixo(r.segundos, 3), 8).c_str(),
                    Coluna(std::to_string(static_cast<long>(n / r.segundos)), 9).c_str(),
                    Coluna(std::to_string(r.falhas), 6).c_str(),
                    r.linhas == n ? "" : ("  (linhas na tabela: " + std::to_string(r.linhas) + ")").c_str());
        RemoveArquivo(base);
      }
    }
    std::printf("\npico de memória do processo: %ld KiB\n", PicoMemoriaKb());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_dml: %s\n", e.what());
    return 1;
  }
  return 0;
}
