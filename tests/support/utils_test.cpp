#include "support/utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace zyl::support {
namespace {

std::string TodosOsBytes(size_t repeticoes = 1) {
  std::string s;
  for (size_t r = 0; r < repeticoes; ++r) {
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  }
  return s;
}

TEST(Trim, RemovesBlanksAndControlCharactersAtBothEndsOnly) {
  const struct {
    std::string entrada, esperado;
  } casos[] = {
      {"", ""},
      {"   ", ""},
      {"RDB$RELATION_NAME              ", "RDB$RELATION_NAME"},
      {"\t\r\n abc \x01\x1F", "abc"},
      {"a  b", "a  b"},
      {std::string("\0x\0", 3), "x"},
      {"\xA0nbsp\xA0", "\xA0nbsp\xA0"},  // 0xA0 is above ' ': kept
  };
  // The cases show that bytes from 0x00 to 0x20 are cut at both ends, including NULs at the edges,
  // while inner blanks and bytes above 0x7F stay.
  for (const auto& c : casos) EXPECT_EQ(Trim(c.entrada), c.esperado) << c.entrada;
}

TEST(CriptBin, IsItsOwnInverseForEveryByteString) {
  std::string longo;
  // 7919 is odd, so i * 7919 modulo 256 visits every byte value in each run of 256 positions.
  for (size_t i = 0; i < 30000; ++i) longo += static_cast<char>((i * 7919) & 0xFF);
  const std::vector<std::string> entradas = {
      "",
      "a",
      "masterkey",
      "orchidbay",
      std::string("\0\0\0", 3),
      "Sênha çom acentos",
      TodosOsBytes(),
      TodosOsBytes(97),  // every byte value at many positions (both key periods)
      longo,             // longer than the combined key period
  };
  for (const std::string& e : entradas) {
    const std::string uma = CriptBin(e);
    EXPECT_EQ(uma.size(), e.size());
    EXPECT_EQ(CriptBin(uma), e) << "tamanho " << e.size();
  }
  // The identity would also be its own inverse, so these checks show the output differs from the
  // input and that a one-letter change in the input changes the result.
  EXPECT_NE(CriptBin("masterkey"), "masterkey");
  EXPECT_NE(CriptBin("orchidbay"), CriptBin("orchidbaz"));
}

TEST(CriptBin, KeepsEachByteInItsClass) {
  const std::string e = TodosOsBytes(97);
  const std::string s = CriptBin(e);
  // Printable ASCII must stay printable, bytes from 0x80 up must stay at or above 0x80, and the
  // remaining control bytes (below 0x20 and 0x7F) must pass through unchanged.
  for (size_t i = 0; i < e.size(); ++i) {
    const auto a = static_cast<unsigned char>(e[i]);
    const auto b = static_cast<unsigned char>(s[i]);
    if (a >= 0x20 && a <= 0x7E) {
      ASSERT_TRUE(b >= 0x20 && b <= 0x7E) << i;
    } else if (a >= 0x80) {
      ASSERT_GE(b, 0x80) << i;
    } else {
      ASSERT_EQ(a, b) << i;
    }
  }
}

TEST(GetMd5, KnownDigestsAsLowercaseHex) {
  const struct {
    std::string entrada, digest;
  } casos[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
      {TodosOsBytes(), "e2c865db4162bed963bfaa9ef6ac18f0"},
  };
  for (const auto& c : casos) EXPECT_EQ(GetMd5(c.entrada), c.digest);
}

// Sets (or unsets, with nullopt) an environment variable for one scope.
class Ambiente {
 public:
  // Saves the current value, if any, before changing it so the destructor can restore it; only the
  // name pointer is kept, so the string must outlive the object.
  Ambiente(const char* nome, std::optional<std::string> valor) : nome_(nome) {
    if (const char* v = std::getenv(nome)) antigo_ = v;
    if (valor) setenv(nome, valor->c_str(), 1);
    else unsetenv(nome);
  }
  ~Ambiente() {
    if (antigo_) setenv(nome_, antigo_->c_str(), 1);
    else unsetenv(nome_);
  }

 private:
  const char* nome_;
  std::optional<std::string> antigo_;
};

TEST(WinDir, FollowsEnvironmentPrecedence) {
  using O = std::optional<std::string>;
  const struct {
    O zylWindir, xdg, home;
    std::string esperado;
  } casos[] = {
      {"/etc/zyl", "/x", "/home/u", "/etc/zyl"},
      {"/etc/zyl/", std::nullopt, "/home/u", "/etc/zyl"},  // no trailing slash
      {"", "/cfg", "/home/u", "/cfg/zyl"},                 // empty counts as unset
      {std::nullopt, "/cfg/", "/home/u", "/cfg/zyl"},
      {std::nullopt, "", "/home/u", "/home/u/.config/zyl"},
      {std::nullopt, std::nullopt, "/home/u/", "/home/u/.config/zyl"},
  };
  for (const auto& c : casos) {
    // The three guards are created and destroyed within each loop pass, so each case puts back the
    // previous values before the next case sets its own.
    Ambiente a("ZYL_WINDIR", c.zylWindir), b("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
    // Precedence shown by the cases: ZYL_WINDIR as given, else XDG_CONFIG_HOME plus /zyl, else
    // HOME plus /.config/zyl; empty values are skipped and a trailing slash is dropped.
    EXPECT_EQ(WinDir(), c.esperado);
  }
}

TEST(JuntaCaminho, JoinsWithOneSeparator) {
  EXPECT_EQ(JuntaCaminho("/etc/zyl", "ZYL.INI"), "/etc/zyl/ZYL.INI");
  EXPECT_EQ(JuntaCaminho("/etc/zyl/", "ZYL.INI"), "/etc/zyl/ZYL.INI");
  EXPECT_EQ(JuntaCaminho("/", "ZYL.INI"), "/ZYL.INI");
  EXPECT_EQ(JuntaCaminho("", "ZYL.INI"), "ZYL.INI");
}

TEST(Win1252, ConvertsToUtf8AndBackForEveryByte) {
  const std::string todos = TodosOsBytes();
  const std::string utf8 = Win1252ParaUtf8(todos);
  EXPECT_TRUE(Utf8Valido(utf8));
  EXPECT_EQ(Utf8ParaWin1252(utf8), todos);

  EXPECT_EQ(Win1252ParaUtf8("Descri\xE7\xE3o"), "Descrição");
  EXPECT_EQ(Win1252ParaUtf8("\x80\x96\x9F\xA0\xFF"), "€–Ÿ\u00A0ÿ");
  EXPECT_EQ(Win1252ParaUtf8("\x81\x8D"), "\u0081\u008D");  // unassigned: C1 controls
  EXPECT_EQ(Utf8ParaWin1252("São €"), "S\xE3o \x80");
  // A character with no Windows-1252 form and a lead byte with no continuation each become one
  // '?'.
  EXPECT_EQ(Utf8ParaWin1252("→ \xC3 x"), "? ? x");  // no 1252 form; truncated sequence
}

TEST(Utf8Valido, RejectsMalformedSequences) {
  for (const char* ok : {"", "abc", "ção", "€", "\xF0\x9F\x98\x80"}) EXPECT_TRUE(Utf8Valido(ok)) << ok;
  // Rejected in order: a lone lead byte, two lead bytes, an overlong encoding, a UTF-16 surrogate,
  // a code point above U+10FFFF and a stray continuation byte.
  for (const char* ruim : {"\xC3", "\xE7\xE3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    EXPECT_FALSE(Utf8Valido(ruim)) << ruim;
  }
}

TEST(Hex, RoundTripAndRejection) {
  const std::string todos = TodosOsBytes();
  std::string volta;
  ASSERT_TRUE(HexParaBytes(BytesParaHex(todos), volta));
  EXPECT_EQ(volta, todos);
  ASSERT_TRUE(HexParaBytes("4A4b", volta));
  EXPECT_EQ(volta, "JK");
  // Odd length and non-hex digits make HexParaBytes return false; mixed-case digits are accepted.
  EXPECT_FALSE(HexParaBytes("abc", volta));
  EXPECT_FALSE(HexParaBytes("zz", volta));
}

}  // namespace
}  // namespace zyl::support
