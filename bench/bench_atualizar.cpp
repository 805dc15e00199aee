// Wall time of the update run over three catalogue bases built from the
// synthetic schema of gera_esquema (see bench/README.md), with the embedded
// engine and through the loopback server.
//
//   bench_atualizar --dir WORKDIR [--modo embutido|servidor|ambos]
//
// WORKDIR holds referencia.fdb and falta5.fdb (gera_esquema). Each base lies
// in a directory of its own with the reference copy $ZYL.FDB:
//   idêntica   a copy of the reference;
//   falta 5%   falta5.fdb;
//   antiga     falta5.fdb with the base version 02.07.05 (every fix-up gate
//              passes).
// One update run (Atualizacao::Executa, automatic backup on, connection check
// on) goes over the three; the time of each stage per base comes from the
// run's measurer. The backup's copy rate is set beside `cp` of the same file
// in the same run (goal: within 1.2x of cp). In server mode the bases lie in
// the server's directory ($ZYL_FBSERVER_DIR, default /tmp/zyl-fbserver-db)
// and are reached as localhost:PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "comum.h"
#include "db/fb.h"
#include "run/atualizacao.h"
#include "run/backup.h"
#include "run/servicos.h"
#include "support/config.h"
#include "support/selecao.h"
#include "support/utils.h"

using namespace zyl;
using namespace zyl::bench;

namespace {

const char* const kEtapas[] = {"backup", "verificações", "BeforeUpdate", "sincronização", "AfterUpdate"};

std::string Senha() {
  const char* s = std::getenv("ZYL_SYSDBA_PASSWORD");
  return s && *s ? s : "orchidbay";
}

// Answers Yes to the confirmation and Continue to the users dialog; shows
// nothing.
class TelaBench : public run::Tela {
 public:
  bool pergunta(const std::string&, char, const std::string&) override { return true; }
  bool usuariosConectados(const std::string&, const std::vector<std::pair<std::string, std::string>>&) override {
    return true;
  }
};

struct Base {
  std::string nome, dir;
};

// Seconds `cp` takes to copy `arquivo` to a scratch file beside it.
double TempoCp(const std::string& arquivo) {
  const std::string destino = arquivo + ".cp";
  RemoveArquivo(destino);
  Cronometro c;
  Executa("cp " + Aspas(arquivo) + " " + Aspas(destino), "cp");
  double t = c.segundos();
  RemoveArquivo(destino);
  return t;
}

void UmModo(const std::string& work, bool servidor) {
  std::string raiz = work + "/atualizar-embutido";
  if (servidor) {
    const char* d = std::getenv("ZYL_FBSERVER_DIR");
    raiz = std::string(d && *d ? d : "/tmp/zyl-fbserver-db") + "/bench-atualizar-" + std::to_string(getpid());
  }
  Executa("rm -rf " + Aspas(raiz) + " && mkdir -p " + Aspas(raiz), "mkdir");
  chmod(raiz.c_str(), 0777);
  const std::vector<std::pair<std::string, std::string>> modelos = {
      {"idêntica", "referencia.fdb"}, {"falta 5%", "falta5.fdb"}, {"antiga", "falta5.fdb"}};
  std::vector<Base> bases;
  std::vector<support::BaseSelecionada> selecao;
  int n = 0;
  for (const auto& [nome, modelo] : modelos) {
    Base b{nome, raiz + "/base" + std::to_string(++n) + "/"};
    Executa("mkdir -p " + Aspas(b.dir), "mkdir");
    chmod(b.dir.c_str(), 0777);
    CopiaArquivo(work + "/" + modelo, b.dir + "ZYL.GDB");
    CopiaArquivo(work + "/referencia.fdb", b.dir + support::ArquivoDolar);
    for (const char* f : {"ZYL.GDB", "$ZYL.FDB"}) chmod((b.dir + f).c_str(), 0666);
    if (nome == "antiga") {
      db::ParametrosConexao p;
      p.database = b.dir + "ZYL.GDB";
      p.usuario = "SYSDBA";
      db::Conexao c(p);
      c.abre();
      c.executa("DELETE FROM GDIVERSOS");
      c.executa("INSERT INTO GDIVERSOS (VERSAO_BASE) VALUES ('02.07.05')");
      c.fecha();
    }
    support::BaseSelecionada s;
    s.registro.Descricao = nome;
    s.registro.CAMINHO = b.dir;
    s.registro.BASEDADOS = "ZYL.GDB";
    s.registro.Servidor = servidor ? "localhost" : "";
    s.registro.FBUSERNAME = "SYSDBA";
    s.registro.FBPASSWORD = support::CriptBin(Senha());
    bases.push_back(b);
    selecao.push_back(s);
  }

  const std::string arquivo = bases[0].dir + "ZYL.GDB";
  const double cpAntes = TempoCp(arquivo);

  TelaBench tela;
  run::Servicos s(tela);
  s.eLogFilename = raiz + "/Atualiza.txt";
  support::Configuracao cfg;
  cfg.senhaPadrao = Senha();
  run::Atualizacao a(s, raiz + "/ZYL.INI", cfg);
  std::map<std::string, std::map<std::string, double>> tempos;
  a.DefineMedidor([&](const support::BaseSelecionada& b, const std::string& etapa, double seg) {
    tempos[b.registro.Descricao][etapa] += seg;
  });
  run::OpcoesAtualizacao o;
  o.CHE_COPIA = true;
  Cronometro total;
  const run::FimAtualizacao fim = a.Executa(selecao, o);
  const double segundos = total.segundos();
  const double cpDepois = TempoCp(arquivo);

  std::printf("\n%s: fim %d%s, %d comando(s) com falha, %s s no total\n", servidor ? "servidor (localhost:)" : "embutido",
              static_cast<int>(fim), a.erro().empty() ? "" : (" (" + a.erro() + ")").c_str(), s.vErrorsCount,
              Fixo(segundos).c_str());
  std::printf("%s", Coluna("base", 10, false).c_str());
  for (const char* e : kEtapas) std::printf("%s", Coluna(e, 15).c_str());
  std::printf("\n");
  for (const Base& b : bases) {
    std::printf("%s", Coluna(b.nome, 10, false).c_str());
    for (const char* e : kEtapas) std::printf("%s", Coluna(Fixo(tempos[b.nome][e], 3), 15).c_str());
    std::printf("\n");
  }
  struct stat st {};
  stat(arquivo.c_str(), &st);
  const double mb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
  const double backup = tempos[bases[0].nome]["backup"];
  const double cp = cpAntes < cpDepois ? cpAntes : cpDepois;
  std::printf("backup de %s MB: %s s (%s MB/s); cp do mesmo arquivo: %s s antes, %s s depois (%s MB/s); "
              "backup/cp = %s\n",
              Fixo(mb, 1).c_str(), Fixo(backup, 3).c_str(), Fixo(mb / backup, 0).c_str(), Fixo(cpAntes, 3).c_str(),
              Fixo(cpDepois, 3).c_str(), Fixo(mb / cp, 0).c_str(), Fixo(backup / cp, 2).c_str());
  // The copy alone, five times each, alternating, beside cp: medians.
  std::vector<double> nossa, deles;
  for (int i = 0; i < 5; ++i) {
    const std::string destino = arquivo + ".copia";
    Cronometro c;
    const std::string erro = run::CopiaArquivo(arquivo, destino, true);
    nossa.push_back(c.segundos());
    if (!erro.empty()) throw std::runtime_error("cópia: " + erro);
    RemoveArquivo(destino);
    deles.push_back(TempoCp(arquivo));
  }
  std::sort(nossa.begin(), nossa.end());
  std::sort(deles.begin(), deles.end());
  std::printf("cópia do backup sozinha (mediana de 5): %s s (%s MB/s, com fsync); cp: %s s (%s MB/s); "
              "cópia/cp = %s\n",
              Fixo(nossa[2], 3).c_str(), Fixo(mb / nossa[2], 0).c_str(), Fixo(deles[2], 3).c_str(),
              Fixo(mb / deles[2], 0).c_str(), Fixo(nossa[2] / deles[2], 2).c_str());
  Executa("rm -rf " + Aspas(raiz), "rm");
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/tmp/zyl-bench", modo = "ambos";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--dir") dir = argv[i + 1];
    else if (a == "--modo") modo = argv[i + 1];
  }
  for (const char* f : {"referencia.fdb", "falta5.fdb"}) {
    if (!Existe(dir + "/" + f)) {
      std::fprintf(stderr, "falta %s/%s: gere as bases com gera_esquema (scripts/bench.sh)\n", dir.c_str(), f);
      return 2;
    }
  }
  db::PreparaAmbiente();
  std::printf("bench_atualizar: %s\n", Maquina().c_str());
  try {
    if (modo != "servidor") UmModo(dir, false);
    if (modo != "embutido") UmModo(dir, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "erro: %s\n", e.what());
    return 1;
  }
  return 0;
}
