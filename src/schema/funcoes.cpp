/*
 * Declares in the target each external function that the reference has and the target lacks. The
 * reference list drives the loop. Each name is looked up in the target with a query prepared once
 * for the step, and a missing function's DECLARE EXTERNAL FUNCTION statement is built from its
 * argument rows. TextoArgumento writes each argument's type and Literal quotes the entry point and
 * module. A failure is logged and the loop goes on to the next function.
 */
#include "schema/estrutura.h"

#include "schema/consultas.h"
#include "schema/interno.h"
#include "schema/nomes.h"
#include "schema/tipos.h"
#include "support/utils.h"

namespace zyl::schema {

using support::Trim;

namespace {

// Type text of an external-function argument.
std::string TextoArgumento(const db::Cursor& c) {
  // For the three type codes tested here, the text is the type's name with the byte length
  // RDB$FIELD_LENGTH in parentheses; every other type is written by TipoCampo from its scale,
  // precision and lengths.
  int32_t tipo = Inteiro(c, "RDB$FIELD_TYPE");
  if (tipo == 14 || tipo == 37 || tipo == 40)
    return NomeTipoFirebird(tipo) + "(" + std::to_string(c.inteiro("RDB$FIELD_LENGTH")) + ")";
  return TipoCampo(tipo, Inteiro(c, "RDB$FIELD_SUB_TYPE"), Inteiro(c, "RDB$FIELD_SCALE"),
                   Inteiro(c, "RDB$CHARACTER_LENGTH"), Inteiro(c, "RDB$FIELD_PRECISION"),
                   Inteiro(c, "RDB$FIELD_LENGTH"));
}

// A text between apostrophes, each inner apostrophe doubled.
std::string Literal(const std::string& texto) {
  // Example: it's becomes 'it''s', so the text can be used as a string literal in the statement.
  std::string r = "'";
  for (char ch : texto) {
    if (ch == '\'') r += '\'';
    r += ch;
  }
  return r + "'";
}


}  // namespace

// ---------------------------------------------------------------------------
// Step 6: external functions

void Estrutura::AtualizaFuncoes() {
  // Opens the step's session: the prepared lookups below live in its map and are released when the
  // step returns.
  Sessao sessao(*this);
  IniciaPasso("6 - Selecionado Funções Externas (UDF)", false);
  db::Consulta qfunc1(s_.Database1, kQFUNC1);
  db::Cursor lista = AbreLista(qfunc1, "Atualizando Funções Externas (UDF)...", "Atualizando Funções Externas (UDF)...");
  bool tem = lista.proxima();
  int contador = 1;

  db::Consulta& sqlFuncao = Preparada("SqlFuncao", s_.Database2, kSqlFuncao);
  db::Consulta& qfuncarqs = Preparada("QFUNCARQS", s_.Database1, kQFUNCARQS);
  while (tem) {
    const std::string nome = NomeLido(lista, "RDB$FUNCTION_NAME");
    // PSQL functions (no module) and the functions of packages are not
    // external functions; they are left to the report of differences.
    const bool externa = !lista.nulo("RDB$MODULE_NAME") && lista.nulo("RDB$PACKAGE_NAME");
    sqlFuncao.define(0, nome);
    if (externa && sqlFuncao.vazia()) {
      std::string sql = "DECLARE EXTERNAL FUNCTION " + Nome(nome);
      // The argument whose position equals this value becomes the RETURNS clause; all the other
      // rows are input arguments.
      const int64_t retorno = lista.inteiro("RDB$RETURN_ARGUMENT");
      std::string argumentos, retorna;
      qfuncarqs.define(0, nome);
      db::Cursor args = qfuncarqs.abre();
      bool temArg = args.proxima();
      while (temArg) {
        std::string texto = TextoArgumento(args);
        if (args.inteiro("RDB$ARGUMENT_POSITION") == retorno) {
          retorna = "RETURNS " + texto;
          int64_t mecanismo = args.inteiro("RDB$MECHANISM");
          if (mecanismo == 0)
            retorna += " BY VALUE ";
          else if (mecanismo < 0)
            retorna += " FREE_IT";
        } else {
          argumentos += " " + texto;
          // Passed by reference, NULL allowed.
          if (args.inteiro("RDB$MECHANISM") == 5) argumentos += " NULL";
        }
        temArg = args.proxima();
        // A comma goes in only when another row follows and some input argument is already
        // written. With the return value at position 0 and inputs at 1 and 2, the text is " T1,
        // T2".
        if (temArg && !argumentos.empty()) argumentos += ",";
      }
      args.fecha();
      // The statement takes the form DECLARE EXTERNAL FUNCTION F  T1, T2 RETURNS T0 ENTRY_POINT
      // 'e' MODULE_NAME 'm', where the doubled blanks are harmless.
      sql += " " + argumentos;
      sql += " " + retorna;
      sql += " ENTRY_POINT " + Literal(Trim(lista.texto("RDB$ENTRYPOINT")));
      sql += " MODULE_NAME " + Literal(Trim(lista.texto("RDB$MODULE_NAME")));
      s_.AddLog("Criando Função " + nome);
      // A failed declaration is logged and does not stop the step.
      if (!s_.ExecutaSQL(sql, "A")) RegistraFalha("Erro Criando Função " + nome, sql);
    }
    tem = lista.proxima();
    ProximoItem(contador);
  }
}


}  // namespace zyl::schema
