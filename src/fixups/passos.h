#pragma once
// The fix-up steps as data: each step has a version gate and a list of
// statements, each run through the runner (R) or directly (D), with its own
// failure words. A few steps call a small routine instead of a statement.
#include <string>
#include <vector>

#include "fixups/execucao.h"

namespace zyl::fixups {

enum class Portao { Abaixo, AteInclusive, Janela };

enum class Modo { R, D, Rotina };

// What a direct statement's own guard does with an error.
enum class Guarda {
  Nenhuma,                // the error ends the operation
  Palavras,               // logs the words only
  PalavrasMensagem,       // logs the words followed by the error's message
  PalavrasLinhaMensagem,  // logs the words, CR LF and the error's message
  Caixa,                  // shows the words in an OK box (and logs them)
};

using Rotina = void (*)(Execucao&);

struct Comando {
  Modo modo;
  std::string sql;
  // R: the error line logged on failure (none: only the statement and the
  // message). D with a guard: the guard's words.
  const char* erro = nullptr;
  // R: prefix of the line that carries the runner's message.
  const char* prefixo = "*****Erro: ";
  Guarda guarda = Guarda::Nenhuma;
  // A write to RDB$RELATION_FIELDS and what it means (see AlteraCatalogo).
  const AlteraCatalogo* catalogo = nullptr;
  // Statements of the same step (bit i: the i-th, from 0) that must have
  // succeeded before this one runs: a column is dropped only after its data
  // was copied.
  unsigned depende = 0;
  // After a success: a commit point, then a log line.
  bool commit = false;
  const char* logSucesso = nullptr;
  Rotina rotina = nullptr;
};

struct Passo {
  int numero;
  Portao portao;
  const char* limite;
  std::vector<Comando> comandos;
  // A guard around the whole step: the first error skips the rest.
  Guarda guardaBloco = Guarda::Nenhuma;
  const char* palavrasBloco = nullptr;
  const char* limiteFinal = nullptr;  // a window's end (excluded)
};

// Whether the step's gate passes for the target's version.
bool PortaoAberto(const Passo& p, const std::string& versao);

// Runs the steps whose gates pass, in order. An unguarded direct failure
// propagates (the operation's handler reports it).
void ExecutaPassos(Execucao& x, const std::vector<Passo>& passos);

// Builders that keep the tables short.
inline Comando R(std::string sql, const char* erro, const char* prefixo = "*****Erro: ") {
  Comando c{Modo::R, std::move(sql)};
  c.erro = erro;
  c.prefixo = prefixo;
  return c;
}
inline Comando D(std::string sql) { return Comando{Modo::D, std::move(sql)}; }
inline Comando DG(std::string sql, Guarda g, const char* palavras) {
  Comando c{Modo::D, std::move(sql)};
  c.guarda = g;
  c.erro = palavras;
  return c;
}
inline Comando Chama(Rotina r, Guarda g = Guarda::Nenhuma, const char* palavras = nullptr) {
  Comando c{Modo::Rotina, {}};
  c.rotina = r;
  c.guarda = g;
  c.erro = palavras;
  return c;
}
inline Comando Catalogo(Comando c, const AlteraCatalogo* a) {
  c.catalogo = a;
  return c;
}
inline Comando Depois(Comando c, unsigned depende) {
  c.depende = depende;
  return c;
}
inline Comando Sucesso(Comando c, bool commit, const char* log) {
  c.commit = commit;
  c.logSucesso = log;
  return c;
}

// The two step tables.
const std::vector<Passo>& PassosAntes();
const std::vector<Passo>& PassosDepois();

// Whether RB_FIELD of the target holds any row of `Tabela`.
bool TemCamposRB(Execucao& x, const std::string& Tabela);
// Registers the key fields of the complement tables that have no RB_FIELD
// row yet.
void RegistraCamposCompl(Execucao& x);

}  // namespace zyl::fixups
