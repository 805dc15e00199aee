#pragma once
// Names and source texts read from the system tables, made fit to be written
// into a statement.
#include <string>
#include <string_view>

#include "db/fb.h"

namespace zyl::schema {

// A name as the system tables keep it, without the blank padding on its
// right (a name is exact: nothing else is removed).
std::string SemBrancos(std::string_view nome);
// The name of column `coluna` of the current row, without its padding.
std::string NomeLido(const db::Cursor& c, const char* coluna);

// Whether a name can be written without double quotes: a plain upper-case
// identifier (A-Z first, then A-Z, 0-9, _ and $) that is not a reserved word.
bool NomeSimples(std::string_view nome);
// The name as it is written in a statement: as it is when simple, otherwise
// between double quotes, each inner double quote doubled.
std::string Nome(std::string_view nome);
// The name between double quotes, each inner double quote doubled.
std::string NomeEntreAspas(std::string_view nome);
// A name as read (with its padding) when it is simple, otherwise quoted.
std::string NomeComoLido(const std::string& lido);

// A source text of the catalogue (default, CHECK, computed expression, view
// source) ready to be followed by more text: when it ends inside a line
// comment, a line break is added, so that the comment does not take what
// follows with it. Any other text is returned as it is.
std::string FonteFechada(std::string texto);

}  // namespace zyl::schema
