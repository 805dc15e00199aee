#pragma once
// Reference data refreshes: pipeline steps 8 to 15 and the refreshes that the
// post-update fix-ups call.
#include <cstdint>
#include <string>

#include "run/servicos.h"

namespace zyl::refdata {

// The complement tables, as a list for SQL's IN (...): they hold the
// customer's own columns, never receive the reference's, and their RB_FIELD
// rows are the customer's.
inline constexpr const char* kTabelasCompl =
    "'TPRODCOMPL','FOBJETOSCOMPL','FCFOCOMPL','TLOTECOMPL','TMOVCOMPL','TMOVITENSCOMPL','TCNTCOMPL',"
    "'TVENDEDORCOMPL','TTRANSPCOMPL'";

class DadosReferencia {
 public:
  explicit DadosReferencia(run::Servicos& s) : s_(s) {}

  // Pipeline steps 8 to 15.
  void AtualizaRBTable();           // 8
  void AtualizaRBField();           // 9
  void AtualizaOpcoesAcesso();      // 10
  void AtualizaAcoesImpressao();    // 11
  void AtualizaAcoesPDV();          // 12
  void InsereParametros();          // 13
  void CopiaMensagensGenericas();   // 14
  void AtualizaModelosDocumento();  // 15

  // Called by the post-update fix-ups.
  void AtualizaParametros();
  void AtualizaMensagensGenericas();
  void InsereRBField(const std::string& Tabela, const std::string& Campo, const std::string& Alias,
                     const std::string& TipoDado);

 private:
  // Grants the option of the current reference row (`opcao`) to every profile
  // of its subsystem; `perfis` is the prepared profile look-up on the target.
  void ConcedePerfis(const db::Cursor& opcao, db::Consulta& perfis);
  // The lines a Part writes for a failed statement.
  enum class Falha {
    Completa,   // its error line, ">>>>>SQL Executado: " + statement, "*****Erro: " + message
    Curta,      // its error line, then "*****Erro: " + message
    SoComando,  // the Part writes nothing of its own: statement and message
  };
  // Runs `sql` through the statement runner; on failure logs the lines of
  // `forma` (`linhaErro` is the Part's error line).
  bool Executa(const std::string& sql, const std::string& linhaErro, Falha forma = Falha::Completa);
  run::Servicos& s_;
};

// Check value of a grant, from the text's 16-bit code units: the bytes are
// Windows-1252 (the application's own texts) or, with `utf8` (the run's
// connections transliterate to UTF8, see db::ParametrosConexao::charset),
// UTF-8.
int32_t ValorControle(const std::string& Texto, bool utf8 = false);

}  // namespace zyl::refdata
