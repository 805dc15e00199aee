/*
 * Converts database text for display and for UTF-16 consumers. Each function walks the input
 * either with LeUtf8 or byte by byte. Any byte that does not start a valid UTF-8 sequence falls
 * back to the Windows-1252 mapping from utils, so mixed or legacy text never fails to convert.
 */
#include "support/texto.h"

#include <cstdint>

#include "support/utils.h"

namespace zyl::support {

std::string ParaExibicao(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t inicio = i;
    // LeUtf8 moves i past a valid sequence, or on by exactly one byte when the sequence is
    // invalid, so the loop always makes progress.
    if (LeUtf8(s, i) != 0xFFFFFFFF) {
      out.append(s.substr(inicio, i - inicio));
    } else {
      AcrescentaUtf8(out, CodigoWin1252(static_cast<unsigned char>(s[inicio])));
    }
  }
  return out;
}

std::u16string Cp1252ParaUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (unsigned char b : s) out += CodigoWin1252(b);
  return out;
}

std::u16string Utf8ParaUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t inicio = i;
    char32_t cp = LeUtf8(s, i);
    if (cp == 0xFFFFFFFF) cp = CodigoWin1252(static_cast<unsigned char>(s[inicio]));
    // The code point is split into a surrogate pair. For example, U+1F600 minus 0x10000 is 0xF600,
    // which gives 0xD83D followed by 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Literal(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '\'';
  for (char c : s) {
    // Each quote is doubled. For example, O'Brien becomes 'O''Brien'.
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace zyl::support
