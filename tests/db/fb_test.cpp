// The Firebird client layer against real databases, embedded and on the
// loopback server.
#include "db/fb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "testsupport/fixtures.h"

namespace zyl {
namespace {

using db::Conexao;
using db::Consulta;
using teste::Coluna;
using teste::Valor;

TEST(MapeiaParametros, NamesOutsideLiteralsCommentsAndQuotedIdentifiers) {
  struct Caso {
    std::string sql, esperado;
    std::vector<std::string> nomes;
  };
  std::vector<Caso> casos = {
      {"SELECT * FROM T WHERE A = :A AND B=:b", "SELECT * FROM T WHERE A = ? AND B=?", {"A", "B"}},
      {"SELECT ':X' FROM T WHERE A = :Y", "SELECT ':X' FROM T WHERE A = ?", {"Y"}},
      {"SELECT 'it''s :X' FROM T WHERE \"C:D\" = :Z", "SELECT 'it''s :X' FROM T WHERE \"C:D\" = ?", {"Z"}},
      {"SELECT 1 -- :COMENT\nFROM T WHERE A=:A", "SELECT 1 -- :COMENT\nFROM T WHERE A=?", {"A"}},
      {"SELECT /* :X */ 1 FROM T WHERE :P1 = RDB$X", "SELECT /* :X */ 1 FROM T WHERE ? = RDB$X", {"P1"}},
      {"UPDATE T SET A=:V WHERE B=:V", "UPDATE T SET A=? WHERE B=?", {"V", "V"}},
      {"SELECT * FROM T WHERE A = ?", "SELECT * FROM T WHERE A = ?", {}},
  };
  for (const auto& c : casos) {
    std::vector<std::string> nomes;
    EXPECT_EQ(db::MapeiaParametros(c.sql, nomes), c.esperado) << c.sql;
    EXPECT_EQ(nomes, c.nomes) << c.sql;
  }
}

// Runs each test on an embedded database and on the loopback server.
class FbTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      ZYL_REQUER_SERVIDOR();
      base_ = teste::BaseServidor("fb");
    } else {
      base_ = teste::DirTemp() + "/fb.fdb";
    }
    teste::CriaBase(base_, {"basico.sql"});
  }
  std::string base_;
};

INSTANTIATE_TEST_SUITE_P(Modos, FbTest, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Servidor" : "Embutido"; });

TEST_P(FbTest, TwoConnectionsAtOnceSeeEachOthersCommittedWork) {
  Conexao a(teste::Parametros(base_)), b(teste::Parametros(base_));
  a.abre();
  b.abre();
  a.executa("INSERT INTO CLIENTE (ID, NOME) VALUES (10, 'Dez')");
  EXPECT_EQ(Valor(b, "SELECT COUNT(*) FROM CLIENTE WHERE ID = 10"), "0");  // not yet committed
  a.executa("COMMIT WORK");
  EXPECT_EQ(Valor(b, "SELECT NOME FROM CLIENTE WHERE ID = 10"), "Dez");
  a.fecha();
  b.fecha();
}

TEST_P(FbTest, WrongPasswordOrMissingFileGiveTheServersMessage) {
  auto p = teste::Parametros(base_ + ".nao-existe");
  Conexao c(p);
  try {
    c.abre();
    FAIL() << "abriu uma base inexistente";
  } catch (const db::Erro& e) {
    EXPECT_NE(std::string(e.what()).find("nao-existe"), std::string::npos) << e.what();
  }
}

TEST_P(FbTest, NamedAndPositionalParameters) {
  Conexao c(teste::Parametros(base_));
  c.abre();
  Consulta q(c, "SELECT NOME FROM CLIENTE WHERE ID = :ID OR (NOME = :nome AND ':ID' <> '')");
  q.define("ID", int64_t{1});
  q.define(":NOME", std::string("D'Ávila"));
  auto cur = q.abre();
  std::vector<std::string> nomes;
  while (cur.proxima()) nomes.push_back(cur.texto("nome"));
  std::sort(nomes.begin(), nomes.end());
  EXPECT_EQ(nomes, (std::vector<std::string>{"Ana", "D'Ávila"}));

  Consulta pos(c, "SELECT COUNT(*) AS TOTAL FROM CLIENTE WHERE ID > ? AND ID < ?");
  pos.define(0, std::string("1"));  // text converted by the server
  pos.define(1, int64_t{3});
  auto c2 = pos.abre();
  ASSERT_TRUE(c2.proxima());
  EXPECT_EQ(c2.inteiro("total"), 1);
  c2.fecha();

  Consulta same(c, "SELECT COUNT(*) FROM CLIENTE WHERE ID >= :V AND ID <= :V");
  same.define("v", int64_t{3});
  auto c3 = same.abre();
  ASSERT_TRUE(c3.proxima());
  EXPECT_EQ(c3.inteiro(0), 1);
  c3.fecha();
  EXPECT_THROW(same.define("NAO_HA", int64_t{1}), db::Erro);
}

TEST_P(FbTest, ColumnsByNameBlobsNullsAndTypes) {
  Conexao c(teste::Parametros(base_));
  c.abre();
  Consulta q(c, "SELECT * FROM CLIENTE ORDER BY ID");
  auto cur = q.abre();
  ASSERT_TRUE(cur.proxima());
  EXPECT_TRUE(cur.temColuna("obs"));
  EXPECT_FALSE(cur.temColuna("NAO_EXISTE"));
  EXPECT_THROW(cur.texto("NAO_EXISTE"), db::Erro);
  EXPECT_EQ(cur.texto("Nome"), "Ana");
  EXPECT_EQ(cur.texto("FIXO"), "abc       ");  // CHAR keeps its padding
  EXPECT_EQ(cur.texto("VALOR"), "12.50");
  EXPECT_EQ(cur.inteiro("VALOR"), 13);
  EXPECT_TRUE(cur.booleano("ATIVO"));
  EXPECT_EQ(cur.texto("OBS"), "primeira linha");
  EXPECT_EQ(cur.texto("NASC"), "2020-02-29");
  EXPECT_FALSE(cur.nulo("OBS"));
  ASSERT_TRUE(cur.proxima());
  for (const char* col : {"NOME", "FIXO", "VALOR", "ATIVO", "OBS", "NASC"}) {
    EXPECT_TRUE(cur.nulo(col)) << col;
    EXPECT_EQ(cur.texto(col), "") << col;
  }
  EXPECT_EQ(cur.inteiro("VALOR"), 0);
  EXPECT_FALSE(cur.booleano("ATIVO"));
  ASSERT_TRUE(cur.proxima());
  EXPECT_EQ(cur.texto("VALOR"), "-0.05");
  EXPECT_FALSE(cur.proxima());

  // A long text blob is written through a parameter and read back whole.
  std::string longo;
  for (int i = 0; i < 100000; ++i) longo += static_cast<char>('a' + i % 26);
  Consulta up(c, "UPDATE CLIENTE SET OBS = :OBS WHERE ID = 2");
  up.define("OBS", db::Memo{longo});
  up.executa();
  EXPECT_EQ(Valor(c, "SELECT OBS FROM CLIENTE WHERE ID = 2"), longo);
}

TEST_P(FbTest, TextPassesByteForByte) {
  Conexao c(teste::Parametros(base_));
  c.abre();
  // "Ação" in Windows-1252, as the application stores it.
  const std::string cp1252 = "A\xE7\xE3o";
  Consulta ins(c, "INSERT INTO CLIENTE (ID, NOME) VALUES (20, :N)");
  ins.define("N", cp1252);
  ins.executa();
  c.executa("INSERT INTO CLIENTE (ID, NOME) VALUES (21, '" + cp1252 + "')");
  EXPECT_EQ(Valor(c, "SELECT NOME FROM CLIENTE WHERE ID = 20"), cp1252);
  EXPECT_EQ(Valor(c, "SELECT NOME FROM CLIENTE WHERE ID = 21"), cp1252);
}

// (a) a failed statement leaves no effect and does not undo earlier ones;
// (b) a DDL reported as successful is already committed;
// (c) successful statements are committed at the next commit point and when
//     the connection closes;
// (d) lookups see every successful earlier statement.
TEST_P(FbTest, TransactionContract) {
  {
    Conexao c(teste::Parametros(base_));
    c.abre();
    c.executa("INSERT INTO CLIENTE (ID, NOME) VALUES (30, 'antes')");
    EXPECT_THROW(c.executa("INSERT INTO CLIENTE (ID, NOME) VALUES (30, 'dup')"), db::Erro);  // (a)
    EXPECT_EQ(Valor(c, "SELECT NOME FROM CLIENTE WHERE ID = 30"), "antes");                  // (d)

    // A unique index over duplicate values fails only at commit in Firebird:
    // here the statement itself fails and takes nothing else with it.
    try {
      c.executa("CREATE UNIQUE INDEX UQ_DUP ON DUPLICADOS (A)");
      FAIL() << "o índice único sobre valores duplicados foi aceito";
    } catch (const db::Erro& e) {
      EXPECT_NE(std::string(e.what()).find("UQ_DUP"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UQ_DUP'"), "0");

    c.executa("CREATE TABLE NOVA (X INTEGER)");  // (b) committed at once...
    c.executa("INSERT INTO NOVA VALUES (7)");    // ...so DML can use it
    EXPECT_EQ(Valor(c, "SELECT X FROM NOVA"), "7");

    Conexao outra(teste::Parametros(base_));
    outra.abre();
    EXPECT_EQ(Valor(outra, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NOVA'"), "1");
    c.executa("INSERT INTO CLIENTE (ID, NOME) VALUES (31, 'depois')");
    c.executa("COMMIT");  // (c)
    EXPECT_EQ(Valor(outra, "SELECT COUNT(*) FROM CLIENTE WHERE ID IN (30, 31)"), "2");
    c.executa("INSERT INTO CLIENTE (ID, NOME) VALUES (32, 'no fecha')");
  }  // (c) closing commits
  Conexao c(teste::Parametros(base_));
  c.abre();
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM CLIENTE WHERE ID IN (30, 31, 32)"), "3");
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM NOVA"), "1");
}

TEST_P(FbTest, DdlWhileACursorIsOpenKeepsTheCursor) {
  Conexao c(teste::Parametros(base_));
  c.abre();
  Consulta q(c, "SELECT ID FROM CLIENTE ORDER BY ID");
  auto cur = q.abre();
  ASSERT_TRUE(cur.proxima());
  c.executa("INSERT INTO CLIENTE (ID) VALUES (40)");
  c.executa("CREATE TABLE OUTRA (X INTEGER)");
  c.executa("COMMIT WORK");
  int n = 1;
  while (cur.proxima()) ++n;
  EXPECT_GE(n, 3);
  cur.fecha();
  c.executa("INSERT INTO OUTRA VALUES (1)");
  EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM OUTRA"), "1");
}

TEST_P(FbTest, PerStatementCommitAlsoMeetsTheContract) {
  {
    Conexao c(teste::Parametros(base_), db::PoliticaCommit::PorComando);
    c.abre();
    c.executa("INSERT INTO CLIENTE (ID, NOME) VALUES (50, 'x')");
    EXPECT_THROW(c.executa("CREATE UNIQUE INDEX UQ_DUP ON DUPLICADOS (A)"), db::Erro);
    Conexao outra(teste::Parametros(base_));
    outra.abre();
    EXPECT_EQ(Valor(outra, "SELECT COUNT(*) FROM CLIENTE WHERE ID = 50"), "1");
  }
}

// Runs `f` on another thread; when it has not ended after `limite`, runs
// `libera` (which must let it end) and reports the hang.
template <typename F, typename L>
bool TerminaEm(std::chrono::seconds limite, F f, L libera) {
  auto fut = std::async(std::launch::async, f);
  if (fut.wait_for(limite) == std::future_status::ready) {
    fut.get();
    return true;
  }
  libera();
  fut.wait();
  return false;
}

// Another connection holds an uncommitted change of a row: a statement that
// needs that row gives up after the configured wait, with a message that
// names the waiting, instead of waiting for ever; the connection goes on.
TEST_P(FbTest, ALockWaitEndsAfterTheConfiguredTimeWithAMessageThatNamesIt) {
  Conexao dono(teste::Parametros(base_));
  dono.abre();
  dono.executa("UPDATE CLIENTE SET NOME = 'bloqueado' WHERE ID = 1");

  auto p = teste::Parametros(base_);
  p.esperaBloqueio = 2;
  Conexao c(p);
  c.abre();
  std::string mensagem;
  bool bloqueio = false;
  auto inicio = std::chrono::steady_clock::now();
  bool terminou = TerminaEm(
      std::chrono::seconds(20),
      [&] {
        try {
          c.executa("UPDATE CLIENTE SET NOME = 'outro' WHERE ID = 1");
        } catch (const db::ErroBloqueio& e) {
          bloqueio = true;
          mensagem = e.what();
        } catch (const db::Erro& e) {
          mensagem = e.what();
        }
      },
      [&] { dono.executa("COMMIT"); });
  ASSERT_TRUE(terminou) << "a espera pelo bloqueio não terminou";
  auto segundos = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio).count();
  EXPECT_TRUE(bloqueio) << mensagem;
  EXPECT_GE(segundos, 1);
  EXPECT_LE(segundos, 10);
  EXPECT_NE(mensagem.find("aguardou 2 s por um bloqueio de outra conexão"), std::string::npos) << mensagem;
  EXPECT_NE(mensagem.find("update conflicts"), std::string::npos) << mensagem;  // the server's words

  // A lookup waits the same way (a row locked for update).
  Consulta q(c, "SELECT NOME FROM CLIENTE WHERE ID = 1 WITH LOCK");
  EXPECT_THROW(q.abre().proxima(), db::ErroBloqueio);

  // Once the lock is gone the same connection goes on.
  dono.executa("COMMIT");
  c.executa("UPDATE CLIENTE SET NOME = 'outro' WHERE ID = 1");
  c.executa("COMMIT");
  EXPECT_EQ(Valor(dono, "SELECT NOME FROM CLIENTE WHERE ID = 1"), "outro");
}

// The same for DDL that needs a table another connection is using.
TEST_P(FbTest, DdlWaitingForAnotherConnectionAlsoEnds) {
  Conexao dono(teste::Parametros(base_));
  dono.abre();
  dono.executa("INSERT INTO DUPLICADOS VALUES (5)");  // uncommitted

  auto p = teste::Parametros(base_);
  p.esperaBloqueio = 2;
  Conexao c(p);
  c.abre();
  std::string mensagem = "(sem erro)";
  bool terminou = TerminaEm(
      std::chrono::seconds(20),
      [&] {
        try {
          c.executa("CREATE UNIQUE INDEX UQ_DUP2 ON DUPLICADOS (A)");
        } catch (const db::Erro& e) {
          mensagem = e.what();
        }
      },
      [&] { dono.executa("ROLLBACK"); });
  ASSERT_TRUE(terminou) << "a espera pelo bloqueio não terminou";
  EXPECT_NE(mensagem.find("aguardou 2 s por um bloqueio de outra conexão"), std::string::npos) << mensagem;
  dono.executa("ROLLBACK");
}

// While a call waits, the observer hears about it once a second from the
// watchdog, and with an empty text when it ends.
TEST_P(FbTest, TheWatchdogTellsTheObserverWhileACallWaits) {
  Conexao dono(teste::Parametros(base_));
  dono.abre();
  dono.executa("UPDATE CLIENTE SET NOME = 'bloqueado' WHERE ID = 3");

  auto p = teste::Parametros(base_);
  p.esperaBloqueio = 5;
  Conexao c(p);
  std::mutex mu;
  std::vector<std::string> textos;
  c.defineObservadorEspera([&](const std::string& t) {
    std::lock_guard<std::mutex> l(mu);
    textos.push_back(t);
  });
  c.abre();
  c.executa("UPDATE CLIENTE SET NOME = 'rapido' WHERE ID = 2");  // quick: no notice
  {
    std::lock_guard<std::mutex> l(mu);
    EXPECT_TRUE(textos.empty());
  }
  bool terminou = TerminaEm(
      std::chrono::seconds(20),
      [&] { EXPECT_THROW(c.executa("DELETE FROM CLIENTE WHERE ID = 3"), db::ErroBloqueio); },
      [&] { dono.executa("COMMIT"); });
  ASSERT_TRUE(terminou);
  std::lock_guard<std::mutex> l(mu);
  ASSERT_GE(textos.size(), 2u);
  EXPECT_NE(textos.front().find("Aguardando o servidor há 2 s"), std::string::npos) << textos.front();
  EXPECT_NE(textos.front().find("espera máxima: 5 s"), std::string::npos) << textos.front();
  EXPECT_EQ(textos.back(), "");
}

// Two databases with different default character sets: with a connection
// character set the engine transliterates texts and text blobs both ways.
TEST_P(FbTest, AConnectionCharacterSetTransliteratesTextAndBlobs) {
  const std::string utf8 = GetParam() ? teste::BaseServidor("utf8") : teste::DirTemp() + "/utf8.fdb";
  ASSERT_EQ(teste::Executa("ZYL_FIXTURE_CHARSET=UTF8 bash " + teste::Aspas(std::string(ZYL_SOURCE_DIR) +
                                                                            "/scripts/fixture-db.sh") +
                           " " + teste::Aspas(utf8) + " " + teste::Aspas(teste::Fixture("basico.sql"))),
            0);
  auto pw = teste::Parametros(base_), pu = teste::Parametros(utf8);
  pw.charset = pu.charset = "UTF8";
  Conexao win(pw), uni(pu);
  win.abre();
  uni.abre();
  EXPECT_EQ(win.charsetId(), 4);
  const std::string texto = "Ação DÁvila – 10 €";  // UTF-8 in this source file
  std::string longo;
  for (int i = 0; i < 3000; ++i) longo += "ção ";
  for (Conexao* c : {&win, &uni}) {
    Consulta ins(*c, "INSERT INTO CLIENTE (ID, NOME, OBS) VALUES (60, :N, :O)");
    ins.define("N", texto);
    ins.define("O", db::Memo{texto + longo});
    ins.executa();
    c->executa("INSERT INTO CLIENTE (ID, NOME, OBS) VALUES (61, '" + texto + "', '" + texto + "')");
    EXPECT_EQ(Valor(*c, "SELECT NOME FROM CLIENTE WHERE ID = 60"), texto);
    EXPECT_EQ(Valor(*c, "SELECT OBS FROM CLIENTE WHERE ID = 60"), texto + longo);
    EXPECT_EQ(Valor(*c, "SELECT OBS FROM CLIENTE WHERE ID = 61"), texto);
  }
  EXPECT_EQ(Valor(uni, "SELECT NOME FROM CLIENTE WHERE ID = 3"), "D'Ávila");  // stored by the script
  win.fecha();
  // Stored as Windows-1252 in the Windows-1252 database.
  Conexao bruto(teste::Parametros(base_));
  bruto.abre();
  EXPECT_EQ(Valor(bruto, "SELECT NOME FROM CLIENTE WHERE ID = 60"), "A\xE7\xE3o D\xC1vila \x96 10 \x80");
  EXPECT_EQ(Valor(bruto, "SELECT OBS FROM CLIENTE WHERE ID = 61"), "A\xE7\xE3o D\xC1vila \x96 10 \x80");
}

}  // namespace
}  // namespace zyl
