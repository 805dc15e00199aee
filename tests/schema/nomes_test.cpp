// Names and source texts written into statements.
#include <gtest/gtest.h>

#include "schema/nomes.h"

namespace zyl::teste {
namespace {

// Plain uppercase names with digits, "_" or "$" after the first letter stay bare, as does TYPE,
// which is not reserved. Reserved words, lowercase, blanks, a leading digit or a leading "_" get
// quoted. An inner quote is doubled, so text like X" VARCHAR(10), "Y stays a single name.
TEST(Nomes, OnlyNamesThatNeedItAreQuotedWithInnerQuotesDoubled) {
  struct Caso {
    const char* nome;
    const char* escrito;
  };
  const Caso casos[] = {
      {"CLIENTE", "CLIENTE"},         {"RDB$GEN", "RDB$GEN"},       {"A_1$", "A_1$"},
      {"TYPE", "TYPE"},               // a keyword that is not reserved
      {"ORDER", "\"ORDER\""},         {"TIME", "\"TIME\""},         {"Person", "\"Person\""},
      {"minha_tabela", "\"minha_tabela\""}, {"NAME 5", "\"NAME 5\""}, {"1A", "\"1A\""},
      {"_A", "\"_A\""},               {"X\" VARCHAR(10), \"Y", "\"X\"\" VARCHAR(10), \"\"Y\""},
  };
  for (const auto& c : casos) EXPECT_EQ(schema::Nome(c.nome), c.escrito) << c.nome;
  // SemBrancos trims only trailing blanks. NomeComoLido leaves a padded uppercase name as read,
  // but trims and quotes a lowercase one.
  EXPECT_EQ(schema::SemBrancos(" A B   "), " A B");
  EXPECT_EQ(schema::NomeComoLido("T   "), "T   ");
  EXPECT_EQ(schema::NomeComoLido("t   "), "\"t\"");
}

// Only a source whose last line ends inside a "--" comment gets a closing newline. Dashes inside
// strings (even with doubled quotes), quoted names, or block comments, and comments followed by
// more lines, change nothing.
TEST(Nomes, ASourceEndingInALineCommentIsClosedAndNoOtherIsChanged) {
  struct Caso {
    const char* fonte;
    const char* fechada;
  };
  const Caso casos[] = {
      {"DEFAULT 0", "DEFAULT 0"},
      {"DEFAULT 0 -- nota", "DEFAULT 0 -- nota\n"},
      {"CHECK (VALUE > 0) -- a\n  AND x", "CHECK (VALUE > 0) -- a\n  AND x"},
      {"DEFAULT 'a--b'", "DEFAULT 'a--b'"},
      {"DEFAULT 'it''s -- no'", "DEFAULT 'it''s -- no'"},
      {"SELECT \"A--B\" FROM T", "SELECT \"A--B\" FROM T"},
      {"SELECT A /* -- */ FROM T", "SELECT A /* -- */ FROM T"},
      {"SELECT A FROM T /* x */ -- fim", "SELECT A FROM T /* x */ -- fim\n"},
  };
  for (const auto& c : casos) EXPECT_EQ(schema::FonteFechada(c.fonte), c.fechada) << c.fonte;
}

}  // namespace
}  // namespace zyl::teste
