/*
 * Runs the step tables: ExecutaPassos walks the steps in order, skips those whose version gate is
 * closed, and hands each open step to ExecutaPasso. Each statement goes through ExecutaGuardado,
 * which catches errors only when the statement has its own guard. A step's block guard catches
 * whatever escapes, and that ends the rest of that step. ReportaGuarda adds one to
 * Execucao::falhas for each caught error before it logs.
 */
#include "fixups/passos.h"

#include <exception>

#include "fixups/versao.h"

namespace zyl::fixups {

bool PortaoAberto(const Passo& p, const std::string& versao) {
  switch (p.portao) {
    case Portao::Abaixo:
      return Abaixo(versao, p.limite);
    case Portao::AteInclusive:
      return AteInclusive(versao, p.limite);
    case Portao::Janela:
      return Janela(versao, p.limite, p.limiteFinal);
  }
  // Reached only when p.portao holds a value outside the three enumerators, and then the gate
  // stays closed.
  return false;
}

namespace {

// Reports an error caught by a guard.
void ReportaGuarda(Execucao& x, Guarda g, const char* palavras, const std::string& mensagem) {
  const std::string p = palavras ? palavras : "";
  ++x.falhas;
  switch (g) {
    case Guarda::Nenhuma:
      break;
    case Guarda::Palavras:
      x.s.AddLog(p);
      break;
    case Guarda::PalavrasMensagem:
      x.s.AddLog(p + mensagem);
      break;
    case Guarda::PalavrasLinhaMensagem:
      x.s.AddLog(p + "\r\n" + mensagem);
      break;
    case Guarda::Caixa:
      // An unattended run leaves a trace of the box too.
      x.s.AddLog(p);
      x.s.tela().informa(p);
      break;
  }
}

// Runs one statement of a step; true on success.
bool ExecutaComando(Execucao& x, const Comando& c) {
  switch (c.modo) {
    case Modo::R: {
      if (!c.catalogo) return x.R(c.sql, c.erro, c.prefixo);
      bool ok = true;
      // The call comes before `&& ok` so an earlier failure does not short-circuit the later
      // statements: each one still runs, and the result is false if any failed.
      for (const auto& sql : x.Comandos(c.sql, *c.catalogo)) ok = x.R(sql, c.erro, c.prefixo) && ok;
      return ok;
    }
    case Modo::D:
      if (!c.catalogo) {
        x.D(c.sql);
      } else {
        for (const auto& sql : x.Comandos(c.sql, *c.catalogo)) x.D(sql);
      }
      break;
    case Modo::Rotina:
      c.rotina(x);
      break;
  }
  // An R failure returns early, above, so it skips the commit and the success log. D and routine
  // failures throw past them.
  if (c.commit) x.s.CommitWork();
  if (c.logSucesso) x.s.AddLog(c.logSucesso);
  return true;
}

// Runs one statement under its own guard, if it has one.
bool ExecutaGuardado(Execucao& x, const Comando& c) {
  if (c.guarda == Guarda::Nenhuma) return ExecutaComando(x, c);
  try {
    return ExecutaComando(x, c);
  } catch (const std::exception& e) {
    ReportaGuarda(x, c.guarda, c.erro, e.what());
    return false;
  }
}

void ExecutaPasso(Execucao& x, const Passo& p) {
  unsigned sucesso = 0;
  for (size_t i = 0; i < p.comandos.size(); ++i) {
    const Comando& c = p.comandos[i];
    // Example: with depende 0b011, bits 0 and 1 must both be set in sucesso, so the statement runs
    // only after the step's first two statements succeeded.
    if ((c.depende & sucesso) != c.depende) {
      x.s.AddLog("Comando não executado, pois um comando anterior do mesmo passo falhou: " + c.sql);
      continue;
    }
    if (ExecutaGuardado(x, c)) sucesso |= 1u << i;
  }
}

}  // namespace

void ExecutaPassos(Execucao& x, const std::vector<Passo>& passos) {
  for (const Passo& p : passos) {
    if (!PortaoAberto(p, x.s.VVersaoAnterior)) continue;
    if (p.guardaBloco == Guarda::Nenhuma) {
      ExecutaPasso(x, p);
      continue;
    }
    try {
      ExecutaPasso(x, p);
    } catch (const std::exception& e) {
      ReportaGuarda(x, p.guardaBloco, p.palavrasBloco, e.what());
    }
  }
}

}  // namespace zyl::fixups
