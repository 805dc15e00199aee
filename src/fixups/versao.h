#pragma once
// The base version record: GDIVERSOS.VERSAO_BASE, a text NN.NN.NN compared
// code unit by code unit, and the version gates of the fix-up steps.
#include <string>

#include "run/servicos.h"

namespace zyl::fixups {

// A version shorter than 8 characters gets one "0" in front, once: "" gives
// "0", "3.10.01" gives "03.10.01".
std::string PadronizaVersao(const std::string& versao);

// Ordinal comparison (negative, zero, positive); a prefix is the smaller.
int ComparaVersao(const std::string& a, const std::string& b);

// The gates, on the target's version V and a threshold (padded like V). Each
// also passes when Trim(V) is empty.
bool Abaixo(const std::string& V, const std::string& T);                       // V < T
bool AteInclusive(const std::string& V, const std::string& T);                 // V <= T
bool Janela(const std::string& V, const std::string& A, const std::string& B);  // A <= V < B

// Reads the reference's version into VVersaoNova and the target's, padded,
// into VVersaoAnterior. With `criaTabela` a target without GDIVERSOS gets the
// table (in script-only mode the statement goes to the script and the table
// reads as empty); without it a missing table on either side reads as empty.
// With `criaTabela` an error reading the reference propagates.
void LeVersoes(run::Servicos& s, bool criaTabela);

// Writes VVersaoNova into the target's GDIVERSOS: an insert when the table
// has no row, else an update of every row. Directly on the target, or into
// the script in script-only mode. Throws db::Erro.
void GravaVersao(run::Servicos& s);

// Whether `tabela` exists in the database of `conexao`.
bool TabelaExiste(db::Conexao& conexao, const std::string& tabela);

}  // namespace zyl::fixups
