// Type texts of the system tables' type descriptors.
#include "schema/tipos.h"

#include <gtest/gtest.h>

namespace zyl::schema {
namespace {

TEST(TipoCampo, RendersTheTypeTextOfEachDescriptor) {
  struct Caso {
    int32_t tipo, subTipo, escala, caracteres, precisao, segmento;
    const char* esperado;
  };
  const Caso casos[] = {
      {37, 0, 0, 60, 0, 0, "VARCHAR(60)"},
      {14, 0, 0, 1, 0, 0, "CHAR(1)"},
      {14, 0, 0, 0, 0, 0, "CHAR"},
      {16, 1, -2, 0, 18, 0, "NUMERIC(18, 2)"},
      {8, 2, -4, 0, 9, 0, "DECIMAL(9, 4)"},
      {7, 1, 0, 0, 4, 0, "NUMERIC(4, 0)"},
      {7, 0, -2, 0, 0, 0, "NUMERIC(4, 2)"},
      {8, 0, -3, 0, 0, 0, "NUMERIC(9, 3)"},
      {27, 0, -2, 0, 0, 0, "NUMERIC(15, 2)"},
      {16, 0, -2, 0, 0, 0, "NUMERIC(18, 2)"},  // scale without sub-type or precision
      {16, 0, 0, 0, 0, 0, "BIGINT"},   // "INT64" is no DDL type
      {23, 0, 0, 0, 0, 0, "BOOLEAN"},
      {8, 1, 0, 0, 0, 0, "INTEGER"},   // sub-type without precision
      {7, 0, 0, 0, 0, 0, "SMALLINT"},
      {10, 0, 0, 0, 0, 0, "FLOAT"},
      {27, 0, 0, 0, 0, 0, "DOUBLE PRECISION"},
      {261, 1, 0, 0, 0, 80, "BLOB"},   // sub-type and segment not rendered here
      {40, 0, 0, 0, 0, 0, "CSTRING"},  // no length for CSTRING
      {12, 0, 0, 0, 0, 0, "DATE"},
      {13, 0, 0, 0, 0, 0, "TIME"},
      {35, 0, 0, 0, 0, 0, "TIMESTAMP"},
      {11, 0, 0, 0, 0, 0, ""},         // not in the table
  };
  for (const auto& c : casos) {
    EXPECT_EQ(TipoCampo(c.tipo, c.subTipo, c.escala, c.caracteres, c.precisao, c.segmento), c.esperado)
        << c.tipo << "," << c.subTipo << "," << c.escala << "," << c.caracteres << "," << c.precisao;
  }
}

}  // namespace
}  // namespace zyl::schema
