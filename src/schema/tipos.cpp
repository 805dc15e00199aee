#include "schema/tipos.h"

namespace zyl::schema {

const std::array<TipoFirebird, 14> TiposFirebird = {{
    {7, "SMALLINT"},
    {8, "INTEGER"},
    {9, "QUAD"},
    {10, "FLOAT"},
    {14, "CHAR"},
    {27, "DOUBLE PRECISION"},
    {37, "VARCHAR"},
    {40, "CSTRING"},
    {45, "BLOB_ID"},
    {261, "BLOB"},
    {13, "TIME"},
    {12, "DATE"},
    {35, "TIMESTAMP"},
    {16, "INT64"},
}};

namespace {

// Names of the exact numeric sub-types, indexed by RDB$FIELD_SUB_TYPE.
constexpr const char* kSubTipos[] = {"UNKNOWN", "NUMERIC", "DECIMAL"};

}  // namespace

std::string NomeTipoFirebird(int32_t codigo) {
  for (const auto& t : TiposFirebird)
    if (t.codigo == codigo) return t.nome;
  return {};
}

std::string TipoCampo(int32_t TipoCampoFB, int32_t SubTipo, int32_t Escala, int32_t TamanhoCaracteres,
                      int32_t Precisao, int32_t /*TamanhoSegmento*/) {
  // Boolean columns (Firebird 3) have no entry in the name table.
  if (TipoCampoFB == 23) return "BOOLEAN";
  std::string nome = NomeTipoFirebird(TipoCampoFB);
  if (nome.empty()) return {};
  // Scales are zero or negative; the text shows the number of decimals.
  const std::string casas = std::to_string(-static_cast<int64_t>(Escala));
  std::string r;
  bool inteiro = TipoCampoFB == 7 || TipoCampoFB == 8 || TipoCampoFB == 16;
  if (inteiro && Precisao != 0 && (SubTipo == 1 || SubTipo == 2)) {
    r = std::string(kSubTipos[SubTipo]) + "(" + std::to_string(Precisao) + ", " + casas + ")";
  } else if (TipoCampoFB == 7 && Escala < 0) {
    r = "NUMERIC(4, " + casas + ")";
  } else if (TipoCampoFB == 8 && Escala < 0) {
    r = "NUMERIC(9, " + casas + ")";
  } else if (TipoCampoFB == 27 && Escala < 0) {
    r = "NUMERIC(15, " + casas + ")";
  } else if (TipoCampoFB == 16) {
    // "INT64" is the type's name, not a type of the DDL: a 64-bit integer is
    // declared BIGINT, or NUMERIC(18, n) when it has decimals.
    r = Escala < 0 ? "NUMERIC(18, " + casas + ")" : "BIGINT";
  } else {
    r = nome;
  }
  if ((TipoCampoFB == 14 || TipoCampoFB == 37) && TamanhoCaracteres != 0)
    r += "(" + std::to_string(TamanhoCaracteres) + ")";
  return r;
}

}  // namespace zyl::schema
