#pragma once
// The type part of a domain or column declaration read from RDB$FIELDS:
// the rendered type, its array dimensions, its character set and collation.
#include <map>
#include <string>
#include <utility>

#include "db/fb.h"

namespace zyl::schema {

// Character sets and collations of the reference, read once per step. A
// character set is written only where it differs from the database's default,
// a collation only where it is not its character set's own default.
class Caracteres {
 public:
  explicit Caracteres(db::Conexao& base);
  // " CHARACTER SET X" for a text type of another character set, else "".
  std::string Conjunto(int32_t tipo, int32_t subTipo, const db::Cursor& c, const char* colunaConjunto) const;
  // " COLLATE X" for collation `colacao` of the character set, "" for 0.
  std::string Colacao(int32_t conjunto, int32_t colacao) const;

 private:
  std::string padrao_;
  std::map<int32_t, std::string> conjuntos_;
  std::map<std::pair<int32_t, int32_t>, std::string> colacoes_;
};

// Type text of the current row of a RDB$FIELDS query: TipoCampo, with the
// sub-type and segment size of a BLOB, then the dimensions of an array
// (read from `base` for the type `fonte`), then the character set.
std::string TipoCompleto(const db::Cursor& c, db::Conexao& base, const std::string& fonte, const Caracteres& cs);

}  // namespace zyl::schema
