#pragma once
// Small text and environment helpers shared by the whole updater: blank
// trimming, the password scramble, the MD5 digest text, the configuration
// directory, and the Windows-1252 <-> UTF-8 conversions used for the 8-bit
// texts of the business application.
#include <cstdint>
#include <string>
#include <string_view>

namespace zyl::support {

// Removes leading and trailing blanks: spaces and every control character,
// i.e. every byte <= ' ' (as the Firebird system tables pad names with spaces).
std::string Trim(std::string_view texto);

// Reversible scramble between a plain password and its stored form. It works
// byte by byte; the byte b at position i (0-based) becomes:
//   - printable ASCII (0x20..0x7E): reflected within the 95 printable
//     characters, 0x20 + (k(i) - (b - 0x20)) mod 95, with k(i) = (37*i + 11) mod 95;
//   - 0x80..0xFF: b XOR m(i), with m(i) = (53*i + 29) mod 127 + 1 (1..127), so
//     it stays in 0x80..0xFF;
//   - control bytes (0x00..0x1F, 0x7F): unchanged.
// Each rule is its own inverse, so applying CriptBin twice gives back the input
// for every byte string (including empty strings, NULs and bytes >= 0x80).
// The length is kept, and a printable ASCII password has a printable ASCII
// stored form (no NUL or other control byte), which any text store keeps.
// Note that the stored form may contain quote characters.
std::string CriptBin(std::string_view texto);

// MD5 digest of the bytes of `texto` as 32 lowercase hexadecimal digits.
// Throws std::runtime_error only if the crypto library refuses MD5 altogether.
std::string GetMd5(std::string_view texto);

// Directory that holds ZYL.INI and ZYLBASE.CDS, without a trailing slash:
// $ZYL_WINDIR when set and not empty, else $XDG_CONFIG_HOME/zyl, else
// $HOME/.config/zyl (the home directory of the user database when HOME is not
// set), else "." as a last resort.
std::string WinDir();

// Joins a directory and a file name with '/' (no doubled separator when the
// directory already ends with one; the name alone when the directory is empty).
std::string JuntaCaminho(std::string_view dir, std::string_view nome);

// Windows-1252 bytes to UTF-8. 0x00-0x7F are kept, 0xA0-0xFF become
// U+00A0-U+00FF, 0x80-0x9F follow the Windows-1252 table (the five unassigned
// positions become the C1 controls of the same number).
std::string Win1252ParaUtf8(std::string_view texto);
// The Unicode code point (one UTF-16 unit) of a Windows-1252 byte.
char16_t CodigoWin1252(unsigned char b);

// UTF-8 text to Windows-1252 bytes. Characters without a Windows-1252 form and
// malformed UTF-8 sequences become `substituto`.
std::string Utf8ParaWin1252(std::string_view texto, char substituto = '?');

// True when `texto` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool Utf8Valido(std::string_view texto);
// Decodes the UTF-8 sequence at `pos` and moves past it; an invalid sequence
// gives 0xFFFFFFFF and moves one byte on.
char32_t LeUtf8(std::string_view texto, size_t& pos);

// Appends the UTF-8 form of code point `cp` (which must be <= 0x10FFFF).
void AcrescentaUtf8(std::string& destino, char32_t cp);

// Lowercase hexadecimal form of the bytes, and back. HexParaBytes returns
// false (with a partial result in `saida`) for an odd length or a non-hex digit.
std::string BytesParaHex(std::string_view bytes);
bool HexParaBytes(std::string_view hex, std::string& saida);

// How LeArquivoLimitado ended.
enum class Leitura { Lido, Ausente, Erro };

// Reads the whole of a regular file of at most `limite` bytes into
// `conteudo`. Never blocks on a FIFO or a device, never reads more than
// `limite` + 1 bytes, and follows a symbolic link only to a regular file.
// Ausente: no such file (or a directory of the path is missing). Erro:
// `motivo` says why, in Portuguese and without the file name: a directory,
// not a regular file, larger than `limite`, or the system's reason.
Leitura LeArquivoLimitado(const std::string& caminho, uintmax_t limite, std::string& conteudo, std::string& motivo);

// ASCII-only case helpers (bytes >= 0x80 are left alone).
std::string MaiusculasAscii(std::string_view texto);
bool IguaisSemCaixa(std::string_view a, std::string_view b);

}  // namespace zyl::support
