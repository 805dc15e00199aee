// Creates the databases the benchmarks run against.
//
//   gera_esquema --variante KIND --base PATH [--aplicacao SQL] [--forced-writes on|off]
//                [--escala PERCENT]
//
// KIND:
//   referencia  synthetic schema, complement and application tables, reference data
//   falta5      the same schema with a consistent 5% of every kind of object
//               left out; application tables without rows
//   vazia       a database just created
//   aplicacao   application tables, three companies and the legacy parameter
//               tables, no reference rows
// The databases are built with forced writes off and then left with forced
// writes as asked (default on, the engine's default for a new database).
// --escala sizes the synthetic schema in percent of the full one (default 100).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "comum.h"
#include "db/fb.h"
#include "gerador.h"

using namespace zyl::bench;

namespace {

void Uso() {
  std::fprintf(stderr,
               "uso: gera_esquema --variante referencia|falta5|vazia|aplicacao --base CAMINHO\n"
               "                  [--aplicacao aplicacao.sql] [--forced-writes on|off] [--escala PORCENTO]\n");
}

void GravaEAplica(const std::string& base, const std::string& nome, const std::string& texto) {
  std::string arq = base + "." + nome + ".sql";
  {
    std::ofstream f(arq, std::ios::binary);
    f << texto;
    if (!f) throw std::runtime_error("não foi possível gravar " + arq);
  }
  AplicaScript(base, arq);
  RemoveArquivo(arq);
}

}  // namespace

int main(int argc, char** argv) {
  std::string variante, base, aplicacao = std::string(ZYL_SOURCE_DIR) + "/tests/fixtures/aplicacao.sql";
  bool fw = true;
  int escala = 100;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto valor = [&]() -> std::string {
      if (i + 1 >= argc) {
        Uso();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--variante")
      variante = valor();
    else if (a == "--base")
      base = valor();
    else if (a == "--aplicacao")
      aplicacao = valor();
    else if (a == "--forced-writes")
      fw = valor() != "off";
    else if (a == "--escala")
      escala = std::stoi(valor());
    else {
      Uso();
      return 2;
    }
  }
  if (base.empty() || (variante != "referencia" && variante != "falta5" && variante != "vazia" && variante != "aplicacao")) {
    Uso();
    return 2;
  }
  try {
    zyl::db::PreparaAmbiente();
    Cronometro c;
    CriaBaseIsql(base);
    if (variante != "vazia") {
      ForcedWrites(base, false);
      AplicaScript(base, aplicacao);
      Esquema e(0x5A594C2024ULL, escala);
      if (variante == "aplicacao") {
        GravaEAplica(base, "legado", ScriptLegado(e));
        PreencheAplicacao(base, e);
      } else {
        Variante v = variante == "referencia" ? Variante::Referencia : Variante::Falta5;
        GravaEAplica(base, "complemento", ScriptComplemento());
        GravaEAplica(base, "esquema", e.Script(v));
        if (v == Variante::Referencia) PreencheReferencia(base, e);
        std::printf("%s: gerado (sintético): %s\n", base.c_str(), Resumo(e.Conta(v)).c_str());
      }
      ForcedWrites(base, fw);
    } else if (!fw) {
      ForcedWrites(base, false);
    }
    std::printf("%s: catálogo: %s\n", base.c_str(), Resumo(ContaCatalogo(base)).c_str());
    std::printf("%s: %s s, forced writes %s\n", base.c_str(), Fixo(c.segundos(), 1).c_str(),
                ForcedWritesLigado(base) ? "on" : "off");
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "gera_esquema: %s\n", ex.what());
    return 1;
  }
  return 0;
}
