/*
 * Turns names and source texts read from the system tables into text that can be written into a
 * statement. Padding on the right is stripped. A name is written bare only when it is a plain
 * upper-case identifier outside the reserved-word list; otherwise it goes between double quotes
 * with each inner quote doubled. FonteFechada scans a source text for a trailing line comment, so
 * that text appended after it is not swallowed.
 */
#include "schema/nomes.h"

#include <algorithm>
#include <array>

namespace zyl::schema {

namespace {

// Reserved words of Firebird 3: as bare names they end a statement with
// "Token unknown".
constexpr std::array<std::string_view, 197> kReservadas = {
    "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT", "BIT_LENGTH",
    "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH",
    "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR", "COUNT", "COVAR_POP",
    "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEC",
    "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE",
    "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FILTER",
    "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT", "GROUP", "HAVING",
    "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN",
    "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX", "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH",
    "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY",
    "OPEN", "OR", "ORDER", "OUTER", "OVER", "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION",
    "PRIMARY", "PROCEDURE", "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE",
    "RECURSIVE", "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2",
    "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS",
    "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT", "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT",
    "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP",
    "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE",
    "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP",
    "VAR_SAMP", "VARCHAR", "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
};

// The search is linear and exact, so only upper-case words match. That is enough here, because
// NomeSimples asks only after checking that the name is upper case.
bool Reservada(std::string_view nome) {
  return std::find(kReservadas.begin(), kReservadas.end(), nome) != kReservadas.end();
}

}  // namespace

std::string SemBrancos(std::string_view nome) {
  // Only blanks are removed, so tabs or anything else at the end stay. Example: "CLIENTE   " gives
  // "CLIENTE", and an all-blank name gives an empty string.
  size_t fim = nome.find_last_not_of(' ');
  return fim == std::string_view::npos ? std::string() : std::string(nome.substr(0, fim + 1));
}

std::string NomeLido(const db::Cursor& c, const char* coluna) { return SemBrancos(c.texto(coluna)); }

bool NomeSimples(std::string_view nome) {
  // Examples: "COD_1$" is simple; "1A", "Cliente" and "SELECT" are not, the last because it is
  // reserved.
  if (nome.empty() || nome[0] < 'A' || nome[0] > 'Z') return false;
  for (char ch : nome)
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '$')) return false;
  return !Reservada(nome);
}

// Example: a"b becomes "a""b".
std::string NomeEntreAspas(std::string_view nome) {
  std::string r = "\"";
  for (char ch : nome) {
    if (ch == '"') r += '"';
    r += ch;
  }
  return r + "\"";
}

// Examples: CLIENTE stays CLIENTE; Cliente and ORDER come back as "Cliente" and "ORDER".
std::string Nome(std::string_view nome) { return NomeSimples(nome) ? std::string(nome) : NomeEntreAspas(nome); }

// A simple name is returned with its padding as read. A name that needs quotes loses the padding
// first, so the blanks do not end up inside the quotes.
std::string NomeComoLido(const std::string& lido) {
  std::string nome = SemBrancos(lido);
  return NomeSimples(nome) ? lido : NomeEntreAspas(nome);
}

std::string FonteFechada(std::string texto) {
  // The scan only has to know whether the text ends inside a line comment. Literals, quoted names
  // and block comments are tracked so that a "--" inside them is not taken for one. Example: "0 --
  // zero" ends in Linha, while "'a--b'" ends in Codigo.
  enum { Codigo, Literal, Aspas, Bloco, Linha } estado = Codigo;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char ch = texto[i];
    const char prox = i + 1 < texto.size() ? texto[i + 1] : '\0';
    switch (estado) {
      case Codigo:
        if (ch == '\'') estado = Literal;
        else if (ch == '"') estado = Aspas;
        else if (ch == '/' && prox == '*') estado = Bloco, ++i;
        else if (ch == '-' && prox == '-') estado = Linha, ++i;
        break;
      case Literal:  // a doubled quote inside closes and reopens: same result
        if (ch == '\'') estado = Codigo;
        break;
      case Aspas:
        if (ch == '"') estado = Codigo;
        break;
      case Bloco:
        if (ch == '*' && prox == '/') estado = Codigo, ++i;
        break;
      case Linha:
        // Either line-break character ends a line comment, so texts with any line-ending style are
        // handled.
        if (ch == '\n' || ch == '\r') estado = Codigo;
        break;
    }
  }
  // A text that ends inside a literal, a quoted name or a block comment is returned unchanged.
  if (estado == Linha) texto += '\n';
  return texto;
}

}  // namespace zyl::schema
