#pragma once
// Helpers shared by the schema steps (not part of the module's interface).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/fb.h"
#include "schema/estrutura.h"

namespace zyl::schema {

class Estrutura::Sessao {
 public:
  explicit Sessao(Estrutura& e) : e_(e), dona_(!e.preparadas_) {
    if (dona_) e_.preparadas_ = std::make_unique<std::map<std::string, db::Consulta>>();
  }
  ~Sessao() {
    if (dona_) e_.preparadas_.reset();
  }
  Sessao(const Sessao&) = delete;
  Sessao& operator=(const Sessao&) = delete;

 private:
  Estrutura& e_;
  bool dona_;
};

// A column list "A,B" as CamposIndice gives it, and as written in a
// statement (each name quoted where it must be).
std::string ListaCampos(const std::vector<std::string>& campos);
std::string ListaCamposSql(const std::vector<std::string>& campos);

inline bool ComecaCom(const std::string& texto, const char* prefixo) { return texto.rfind(prefixo, 0) == 0; }

inline int32_t Inteiro(const db::Cursor& c, const char* coluna) { return static_cast<int32_t>(c.inteiro(coluna)); }

}  // namespace zyl::schema
