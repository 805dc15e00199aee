#pragma once
// Column type rendering: the SQL type text of a Firebird type descriptor as
// kept in RDB$FIELDS (domains and columns) and RDB$FUNCTION_ARGUMENTS.
#include <array>
#include <cstdint>
#include <string>

namespace zyl::schema {

// Firebird type code and the name it is written with.
struct TipoFirebird {
  int32_t codigo;
  const char* nome;
};

// The type codes known to the updater, searched in this order.
extern const std::array<TipoFirebird, 14> TiposFirebird;

// Name of the type code in TiposFirebird; empty when the code is not there.
std::string NomeTipoFirebird(int32_t codigo);

// SQL type text, e.g. VARCHAR(60), NUMERIC(15, 2), TIMESTAMP. Every argument
// comes from an integer column of the system tables (NULL read as 0):
// RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_SCALE, RDB$CHARACTER_LENGTH,
// RDB$FIELD_PRECISION and RDB$SEGMENT_LENGTH (accepted, not used). A code
// that is not in TiposFirebird gives the empty text.
std::string TipoCampo(int32_t TipoCampoFB, int32_t SubTipo, int32_t Escala, int32_t TamanhoCaracteres,
                      int32_t Precisao, int32_t TamanhoSegmento);

}  // namespace zyl::schema
