/*
 * Builds type text for column definitions from catalogue rows. Caracteres loads a database's
 * default character set and its set and collation names once. It then adds " CHARACTER SET" or "
 * COLLATE" only where the value differs from the default or is not zero. TipoCompleto combines the
 * basic type from TipoCampo with the BLOB details, the array bounds and the character set.
 */
#include "schema/definicao.h"

#include "schema/consultas.h"
#include "schema/interno.h"
#include "schema/nomes.h"
#include "schema/tipos.h"

namespace zyl::schema {

Caracteres::Caracteres(db::Conexao& base) {
  // With no default set found, "NONE" becomes the default, so "NONE" columns get no clause.
  padrao_ = SemBrancos(base.valorTexto(kConjuntoPadrao).value_or(""));
  if (padrao_.empty()) padrao_ = "NONE";
  db::Consulta q(base, kColacoes);
  db::Cursor c = q.abre();
  while (c.proxima()) {
    const int32_t conjunto = Inteiro(c, "RDB$CHARACTER_SET_ID");
    conjuntos_[conjunto] = NomeLido(c, "RDB$CHARACTER_SET_NAME");
    // Collations are keyed by set and collation id together, because collation ids repeat across
    // sets.
    colacoes_[{conjunto, Inteiro(c, "RDB$COLLATION_ID")}] = NomeLido(c, "RDB$COLLATION_NAME");
  }
}

std::string Caracteres::Conjunto(int32_t tipo, int32_t subTipo, const db::Cursor& c, const char* coluna) const {
  // Only these type codes, and type 261 only with sub-type 1, can carry a character set.
  const bool texto = tipo == 14 || tipo == 37 || tipo == 40 || (tipo == 261 && subTipo == 1);
  if (!texto || c.nulo(coluna)) return {};
  auto it = conjuntos_.find(Inteiro(c, coluna));
  // An unknown set, or one equal to the database default, gives no clause.
  if (it == conjuntos_.end() || it->second == padrao_) return {};
  return " CHARACTER SET " + Nome(it->second);
}

std::string Caracteres::Colacao(int32_t conjunto, int32_t colacao) const {
  // Collation 0 gives no clause.
  if (colacao == 0) return {};
  auto it = colacoes_.find({conjunto, colacao});
  return it == colacoes_.end() ? std::string() : " COLLATE " + Nome(it->second);
}

std::string TipoCompleto(const db::Cursor& c, db::Conexao& base, const std::string& fonte, const Caracteres& cs) {
  const int32_t tipoFB = Inteiro(c, "RDB$FIELD_TYPE");
  const int32_t subTipo = Inteiro(c, "RDB$FIELD_SUB_TYPE");
  std::string tipo = TipoCampo(tipoFB, subTipo, Inteiro(c, "RDB$FIELD_SCALE"), Inteiro(c, "RDB$CHARACTER_LENGTH"),
                               Inteiro(c, "RDB$FIELD_PRECISION"), Inteiro(c, "RDB$SEGMENT_LENGTH"));
  if (tipo == "BLOB")
    tipo += " SUB_TYPE " + std::to_string(subTipo) + " SEGMENT SIZE " + std::to_string(c.inteiro("RDB$SEGMENT_LENGTH"));
  if (c.inteiro("RDB$DIMENSIONS") > 0) {
    db::Consulta q(base, kDimensoes);
    q.define(0, fonte);
    db::Cursor d = q.abre();
    std::string dims;
    while (d.proxima()) {
      const int64_t inferior = d.inteiro("RDB$LOWER_BOUND"), superior = d.inteiro("RDB$UPPER_BOUND");
      dims += dims.empty() ? "[" : ",";
      // A lower bound of 1 is written as the upper bound alone, so bounds (1,10) and (0,5) give
      // "[10,0:5]".
      dims += inferior == 1 ? std::to_string(superior) : std::to_string(inferior) + ":" + std::to_string(superior);
    }
    if (!dims.empty()) tipo += dims + "]";
  }
  // The character set comes after any array bounds.
  return tipo + cs.Conjunto(tipoFB, subTipo, c, "RDB$CHARACTER_SET_ID");
}

}  // namespace zyl::schema
