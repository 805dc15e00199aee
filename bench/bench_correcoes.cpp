// The fix-ups on a target at an old base version (02.07.05) holding 100,000
// fiscal closings (TREDUCAOZ, 3 companies) with 5 items each: the time of
// AjustaReducaoZ alone and of BeforeUpdate + AfterUpdate as a whole, against
// the floor of one set-based statement that numbers the same rows (an
// EXECUTE BLOCK walking the closings in key order, updating each closing
// where its cursor stands and its items through the old item key's index),
// all measured in the same run on fresh copies of one template.
//
//   bench_correcoes [--dir WORKDIR] [--fechamentos N]
#include <cstdio>
#include <string>

#include "comum.h"
#include "db/fb.h"
#include "fixups/correcoes.h"
#include "fixups/execucao.h"
#include "fixups/reparos.h"
#include "run/servicos.h"
#include "schema/estrutura.h"

using namespace zyl;
using namespace zyl::bench;

namespace {

const std::string kFixtures = std::string(ZYL_SOURCE_DIR) + "/tests/fixtures/";

std::string Popula(int n) {
  return "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K INTEGER; DECLARE E INTEGER; DECLARE P VARCHAR(10); "
         "DECLARE D DATE; BEGIN WHILE (I < " +
         std::to_string(n) +
         ") DO BEGIN E = MOD(I, 3) + 1; P = LPAD(MOD(I / 3, 10) + 1, 2, '0'); "
         "D = DATEADD(I / 30 DAY TO DATE '2000-01-01'); "
         "INSERT INTO TREDUCAOZ (CODEMPRESA, CODPONTOVENDA, DATAMOVIMENTO, TOTAL) VALUES (:E, :P, :D, 1); K = 1; "
         "WHILE (K <= 5) DO BEGIN INSERT INTO TREDUCAOZITEM (CODEMPRESA, CODPONTOVENDA, DATAMOVIMENTO, ITEM, VALOR) "
         "VALUES (:E, :P, :D, :K, 1); K = K + 1; END I = I + 1; END END";
}

const char* kPiso =
    "EXECUTE BLOCK AS DECLARE N INTEGER = 0; DECLARE EMP INTEGER; DECLARE E INTEGER; DECLARE P VARCHAR(10); "
    "DECLARE D DATE; BEGIN FOR SELECT CODEMPRESA, CODPONTOVENDA, DATAMOVIMENTO FROM TREDUCAOZ "
    "ORDER BY CODEMPRESA, CODPONTOVENDA, DATAMOVIMENTO INTO :E, :P, :D AS CURSOR C DO BEGIN "
    "IF (EMP IS DISTINCT FROM E) THEN BEGIN N = 0; EMP = E; END N = N + 1; "
    "UPDATE TREDUCAOZ SET IDREDUCAOZ = :N WHERE CURRENT OF C; "
    "UPDATE TREDUCAOZITEM SET IDREDUCAOZ = :N WHERE CODEMPRESA = :E AND CODPONTOVENDA = :P AND DATAMOVIMENTO = :D; "
    "END END";

void Abre(run::Servicos& s, const std::string& ref, const std::string& alvo) {
  s.Database1.parametros().database = ref;
  s.Database2.parametros().database = alvo;
  s.Database1.abre();
  s.Database2.abre();
}

int64_t Conta(db::Conexao& c, const char* sql) { return std::stoll(c.valorTexto(sql).value_or("0")); }

void Linha(const char* oque, double seg, double piso, int falhas) {
  std::printf("%s | %s | %s | %s\n", Coluna(oque, 44, false).c_str(), Coluna(Fixo(seg, 2), 8).c_str(),
              Coluna(piso > 0 ? Fixo(seg / piso, 2) + "x" : "-", 8).c_str(), Coluna(std::to_string(falhas), 6).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/tmp/zyl-bench";
  int n = 100000;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--dir")
      dir = argv[i + 1];
    else if (a == "--fechamentos")
      n = std::stoi(argv[i + 1]);
  }
  try {
    db::PreparaAmbiente();
    const std::string ref = dir + "/correcoes-ref.fdb", modelo = dir + "/correcoes-modelo.fdb",
                      alvo = dir + "/correcoes-alvo.fdb";
    CriaBaseIsql(ref);
    ForcedWrites(ref, false);
    for (const char* s : {"aplicacao.sql", "correcoes_esquema.sql", "correcoes_referencia.sql"})
      AplicaScript(ref, kFixtures + s);
    CriaBaseIsql(modelo);
    ForcedWrites(modelo, false);
    for (const char* s : {"aplicacao.sql", "correcoes_esquema.sql"}) AplicaScript(modelo, kFixtures + s);
    {
      db::ParametrosConexao p;
      p.database = modelo;
      db::Conexao c(p);
      c.abre();
      c.executa("INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES ('02.07.05')");
      c.executa("INSERT INTO GEMPRESA (CODEMPRESA, NOME) VALUES (1, 'Empresa')");
      // The report generator's table, so that AfterUpdate reaches its end
      // without the pipeline in between.
      c.executa("CREATE TABLE RB_ITEM (ITEM_ID INTEGER NOT NULL)");
      c.executa("CREATE GENERATOR ITEM_ID_GEN");
      c.executa(Popula(n));
      c.commit();
      c.fecha();
    }
    std::printf("Correções de versão: %d fechamentos (TREDUCAOZ, 3 empresas) com 5 itens cada, versão 02.07.05, "
                "motor embutido, forced writes off\n",
                n);
    std::printf("Máquina: %s\n\n", Maquina().c_str());
    std::printf("%s | %s | %s | %s\n", Coluna("medida", 44, false).c_str(), Coluna("segundos", 8).c_str(),
                Coluna("x piso", 8).c_str(), Coluna("falhas", 6).c_str());
    std::printf("%s\n", std::string(44 + 8 + 8 + 6 + 9, '-').c_str());

    // The floor: the numbering alone, in one statement. The closing key is
    // dropped and the column added beforehand (not timed); the items keep
    // their old key, whose index serves the item updates.
    double piso = 0;
    {
      CopiaArquivo(modelo, alvo);
      db::ParametrosConexao p;
      p.database = alvo;
      db::Conexao c(p);
      c.abre();
      c.executa("ALTER TABLE TREDUCAOZ DROP CONSTRAINT PK_TREDUCAOZ");
      c.executa("ALTER TABLE TREDUCAOZ ADD IDREDUCAOZ INTEGER");
      c.executa("ALTER TABLE TREDUCAOZITEM ADD IDREDUCAOZ INTEGER");
      Cronometro t;
      c.executa(kPiso);
      c.commit();
      piso = t.segundos();
      int64_t semNumero = Conta(c, "SELECT COUNT(*) FROM TREDUCAOZITEM WHERE IDREDUCAOZ IS NULL");
      c.fecha();
      Linha("piso: um EXECUTE BLOCK numerando as linhas", piso, 0, static_cast<int>(semNumero));
    }

    // AjustaReducaoZ alone.
    {
      CopiaArquivo(modelo, alvo);
      run::Tela tela;
      run::Servicos s(tela);
      Abre(s, ref, alvo);
      schema::Estrutura e(s);
      fixups::Execucao x(s, e);
      Cronometro t;
      fixups::Reparos(x).AjustaReducaoZ();
      double seg = t.segundos();
      int64_t semNumero = Conta(s.Database2, "SELECT COUNT(*) FROM TREDUCAOZITEM WHERE IDREDUCAOZ IS NULL");
      s.Database2.fecha();
      s.Database1.fecha();
      Linha("AjustaReducaoZ", seg, piso, s.vErrorsCount);
      if (semNumero) std::printf("  (itens sem número: %lld)\n", static_cast<long long>(semNumero));
    }

    // BeforeUpdate + AfterUpdate.
    {
      CopiaArquivo(modelo, alvo);
      run::Tela tela;
      run::Servicos s(tela);
      Abre(s, ref, alvo);
      s.VAtualizando = true;
      schema::Estrutura e(s);
      fixups::Correcoes c(s, e);
      Cronometro t;
      c.BeforeUpdate();
      double antes = t.segundos();
      t.reinicia();
      c.AfterUpdate();
      double depois = t.segundos();
      std::string versao = s.Database2.valorTexto("SELECT VERSAO_BASE FROM GDIVERSOS").value_or("");
      s.Database2.fecha();
      s.Database1.fecha();
      Linha("BeforeUpdate", antes, piso, 0);
      Linha("AfterUpdate", depois, piso, 0);
      Linha("BeforeUpdate + AfterUpdate", antes + depois, piso, s.vErrorsCount + c.Falhas());
      std::printf("  (versão gravada: %s; falhas: comandos das tabelas ausentes neste alvo)\n", versao.c_str());
    }
    RemoveArquivo(alvo);
    std::printf("\npico de memória do processo: %ld KiB\n", PicoMemoriaKb());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_correcoes: %s\n", e.what());
    return 1;
  }
  return 0;
}
