#pragma once
// Bases for the update-run tests: each catalogue base in a directory of its
// own holding the customer database and the reference copy, copied from
// databases built once per test program from the fixture scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/atualizacao.h"
#include "run/servicos.h"
#include "support/config.h"
#include "support/selecao.h"
#include "support/utils.h"
#include "tela_atualizacao.h"
#include "testsupport/fixtures.h"

namespace zyl::teste {

namespace fs = std::filesystem;
using Linhas = std::vector<std::string>;

inline const Linhas kScriptsReferencia = {"aplicacao.sql", "atualizacao_referencia.sql"};
inline const Linhas kScriptsAlvo = {"aplicacao.sql", "atualizacao_alvo.sql"};



// Lines as a file shows them: texts holding line breaks become several lines.
inline Linhas EmLinhas(const Linhas& v) {
  Linhas r;
  for (const auto& t : v) {
    std::istringstream in(t);
    std::string l;
    bool algum = false;
    while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      r.push_back(l);
      algum = true;
    }
    if (!algum) r.push_back("");
  }
  return r;
}

// First column of a query on a connection of its own.
inline Linhas NaBase(const std::string& base, const std::string& sql) {
  db::Conexao c(Parametros(base));
  c.abre();
  return Coluna(c, sql);
}

inline std::string Senha() { return Parametros("").senha; }

class CenarioAtualizacao : public ::testing::Test {
 protected:
  void SetUp() override {
    raiz_ = DirTemp();
    ini_ = raiz_ + "/ZYL.INI";
    s.eLogFilename = raiz_ + "/Atualiza.txt";
    cfg.senhaPadrao = Senha();
  }

  // A catalogue base in raiz/nome/ with the target `arquivo` and, unless
  // `comReferencia` is false, the reference copy.
  support::BaseSelecionada Base(const std::string& nome, const Linhas& alvo = kScriptsAlvo,
                                bool comReferencia = true, const std::string& arquivo = "ZYL.GDB") {
    const std::string dir = Dir(nome);
    if (!alvo.empty()) CopiaDeModelo(alvo, dir + arquivo);
    if (comReferencia) CopiaDeModelo(kScriptsReferencia, dir + support::ArquivoDolar);
    support::BaseSelecionada b;
    b.usaCatalogo = true;
    b.registro.Descricao = nome;
    b.registro.CAMINHO = dir;
    b.registro.BASEDADOS = arquivo;
    return b;
  }
  std::string Dir(const std::string& nome) {
    const std::string dir = raiz_ + "/" + nome + "/";
    fs::create_directories(dir);
    return dir;
  }

  // Options of a run; the backup only where a test asks for it.
  static run::OpcoesAtualizacao Opcoes() {
    run::OpcoesAtualizacao o;
    o.CHE_COPIA = false;
    return o;
  }

  // The run, with the confirmation answered Yes.
  run::FimAtualizacao Roda(const std::vector<support::BaseSelecionada>& bases, const run::OpcoesAtualizacao& o) {
    tela.respostas.push_front(true);
    run::Atualizacao a(s, ini_, cfg);
    auto fim = a.Executa(bases, o);
    erro_ = a.erro();
    return fim;
  }

  static bool Contem(const Linhas& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); }
  Linhas Log() const { return SemHora(s.MemoLog); }
  Linhas LogGravado() const { return LeLinhas(s.eLogFilename); }
  Linhas LogEmLinhas() const { return EmLinhas(s.MemoLog); }

  static Linhas Em(const std::string& base, const std::string& sql) { return NaBase(base, sql); }
  static bool TemColuna(const std::string& base, const std::string& tabela, const std::string& coluna) {
    return Em(base, "SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + tabela +
                        "' AND RDB$FIELD_NAME = '" + coluna + "'")
               .size() == 1;
  }

  std::string raiz_, ini_, erro_;
  support::Configuracao cfg;
  TelaAtualizacao tela;
  run::Servicos s{tela};
};

}  // namespace zyl::teste
