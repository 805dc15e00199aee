#pragma once
// Text conversions. Texts read from the databases are bytes in the
// application's code page (Windows-1252); they are copied between databases
// unchanged and converted only to be shown or written to the log.
#include <string>
#include <string_view>

namespace zyl::support {

// Keeps valid UTF-8 sequences; every byte that is not part of one is taken as
// Windows-1252 and converted. The result is always valid UTF-8.
std::string ParaExibicao(std::string_view s);
// UTF-16 code units of Windows-1252 bytes (as the application sees its text).
std::u16string Cp1252ParaUtf16(std::string_view s);
// UTF-16 code units of UTF-8 text (characters above U+FFFF as surrogate
// pairs); a byte that is not part of a valid sequence is taken as
// Windows-1252.
std::u16string Utf8ParaUtf16(std::string_view s);
// Text as an SQL string literal: in single quotes, inner quotes doubled.
std::string Literal(std::string_view s);

}  // namespace zyl::support
