#pragma once
// A reference and a target database made fresh from fixture scripts, with the
// run services and the pipeline over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/fb.h"
#include "run/servicos.h"
#include "schema/estrutura.h"
#include "testsupport/fixtures.h"

namespace zyl::teste {

// The scripted front end, also keeping headers and step bar changes in the
// order they came.
class TelaEventos : public TelaTeste {
 public:
  std::vector<std::string> eventos;  // "C:" + header, "P:" + step bar position
  void cabecalho(const std::string& t) override {
    TelaTeste::cabecalho(t);
    eventos.push_back("C:" + t);
  }
  void barraPassos(const run::Barra& b) override {
    TelaTeste::barraPassos(b);
    eventos.push_back("P:" + std::to_string(b.posicao));
  }
};

class ParDeBases : public ::testing::Test {
 protected:
  // Creates both databases (the target on the loopback server when
  // `servidor`) and opens both connections.
  void Prepara(const std::vector<std::string>& scriptsRef, const std::vector<std::string>& scriptsAlvo,
               bool servidor = false) {
    dir_ = DirTemp();
    ref_ = dir_ + "/ref.fdb";
    alvo_ = servidor ? BaseServidor("alvo") : dir_ + "/alvo.fdb";
    CriaBase(ref_, scriptsRef);
    CriaBase(alvo_, scriptsAlvo);
    s.Database1.parametros() = Parametros(ref_);
    s.Database2.parametros() = Parametros(alvo_);
    s.Database1.abre();
    s.Database2.abre();
  }

  // First column of a query on a connection of its own, as text.
  std::vector<std::string> NoAlvo(const std::string& sql) { return Em(alvo_, sql); }
  std::vector<std::string> NaReferencia(const std::string& sql) { return Em(ref_, sql); }
  static std::vector<std::string> Em(const std::string& base, const std::string& sql) {
    db::Conexao c(Parametros(base));
    c.abre();
    return Coluna(c, sql);
  }

  // A name of the reference's system tables exactly as read (blank-padded).
  std::string Lido(const std::string& sql) {
    auto v = NaReferencia(sql);
    return v.empty() ? std::string() : v.front();
  }

  std::vector<std::string> Log() const { return SemHora(s.MemoLog); }

  // Starts a new pass: empty log and script, no failures, in script-only mode
  // or not.
  void NovaPassada(bool soScript) {
    s.MemoLog.clear();
    s.MemoSQL.clear();
    s.vErrorsCount = 0;
    s.VGeraArquivo = soScript;
  }

  // Checks that the log holds the failure lines of `sql` right after
  // `linhaErro`.
  void EsperaFalha(const std::string& linhaErro, const std::string& sql,
                   const std::string& prefixoErro = "*****Erro: ") {
    auto log = Log();
    auto it = std::find(log.begin(), log.end(), linhaErro);
    ASSERT_NE(it, log.end()) << "falta no log: " << linhaErro;
    ASSERT_GE(log.end() - it, 3) << linhaErro;
    EXPECT_EQ(it[1], ">>>>>SQL Executado: " + sql);
    EXPECT_EQ(it[2].rfind(prefixoErro, 0), 0u) << it[2];
    EXPECT_GT(it[2].size(), prefixoErro.size()) << "mensagem vazia: " << it[2];
  }

  static std::vector<std::string> Ordenadas(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  static bool Contem(const std::vector<std::string>& v, const std::string& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  }
  // Lines that begin with `prefixo`.
  static std::vector<std::string> ComecandoCom(const std::vector<std::string>& v, const std::string& prefixo) {
    std::vector<std::string> r;
    for (const auto& l : v)
      if (l.rfind(prefixo, 0) == 0) r.push_back(l);
    return r;
  }

  std::string dir_, ref_, alvo_;
  TelaEventos tela;
  run::Servicos s{tela};
  schema::Estrutura e{s};
};

}  // namespace zyl::teste
