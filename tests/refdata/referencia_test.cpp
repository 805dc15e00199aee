// Reference data refreshes against a real reference and target database
// (tests/fixtures/refdata_referencia.sql and refdata_alvo.sql).
#include "refdata/referencia.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/utils.h"
#include "testsupport/fixtures.h"

namespace zyl {
namespace {

using refdata::DadosReferencia;
using refdata::ValorControle;

// Rows of a query, columns joined by '|', NULL shown as <null>.
std::vector<std::string> Linhas(db::Conexao& c, const std::string& sql) {
  std::vector<std::string> r;
  db::Consulta q(c, sql);
  auto cur = q.abre();
  while (cur.proxima()) {
    std::string l;
    for (int i = 0; i < cur.colunas(); ++i) {
      if (i) l += "|";
      l += cur.nulo(i) ? "<null>" : cur.texto(i);
    }
    r.push_back(l);
  }
  return r;
}

class RefdataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = teste::DirTemp();
    CriaBases();
  }

  // Fresh reference and target, connections open, log and counts cleared.
  void CriaBases() {
    if (s_.Database1.aberta()) s_.Database1.fecha();
    if (s_.Database2.aberta()) s_.Database2.fecha();
    s_.MemoLog.clear();
    s_.vErrorsCount = 0;
    teste::CriaBase(dir_ + "/ref.fdb", {"aplicacao.sql", "refdata_referencia.sql"});
    teste::CriaBase(dir_ + "/alvo.fdb", {"aplicacao.sql", "refdata_alvo.sql"});
    s_.Database1.parametros() = teste::Parametros(dir_ + "/ref.fdb");
    s_.Database1.abre();
    s_.Database2.parametros() = teste::Parametros(dir_ + "/alvo.fdb");
    s_.Database2.abre();
    s_.VVersaoAnterior = "14.09.01";
  }

  // Makes every `evento` (INSERT, UPDATE, DELETE) on `tabela` of the target
  // fail with the exception E_BLOQUEIO, optionally only for rows matching
  // `condicao` (on NEW or OLD).
  void Bloqueia(const std::string& tabela, const std::string& evento, const std::string& condicao = "") {
    if (!excecaoCriada_) {
      s_.Database2.executa("CREATE EXCEPTION E_BLOQUEIO 'bloqueado'");
      excecaoCriada_ = true;
    }
    std::string nome = "TB_" + tabela + "_" + evento.substr(0, 3);
    std::string corpo = condicao.empty() ? "EXCEPTION E_BLOQUEIO;" : "IF (" + condicao + ") THEN EXCEPTION E_BLOQUEIO;";
    s_.Database2.executa("CREATE TRIGGER " + nome + " FOR " + tabela + " BEFORE " + evento + " AS BEGIN " + corpo +
                         " END");
  }

  std::vector<std::string> Log() const { return teste::SemHora(s_.MemoLog); }

  // The three lines of a failed statement: the error line, the statement and
  // the server's message (here from E_BLOQUEIO or a key violation).
  ::testing::AssertionResult TemFalha(const std::string& linhaErro, const std::string& sql,
                                      const std::string& mensagem = "") const {
    auto log = Log();
    for (size_t i = 0; i + 2 < log.size(); ++i) {
      if (log[i] == linhaErro && log[i + 1] == ">>>>>SQL Executado: " + sql &&
          log[i + 2].rfind("*****Erro: ", 0) == 0 && log[i + 2].size() > 11 &&
          log[i + 2].find(mensagem) != std::string::npos)
        return ::testing::AssertionSuccess();
    }
    std::string todo;
    for (const auto& l : log) todo += "\n  " + l;
    return ::testing::AssertionFailure() << "sem a falha [" << linhaErro << "] [" << sql << "] no log:" << todo;
  }

  // The two lines of a failure for which the Part writes its error line and
  // the message only (no statement line).
  ::testing::AssertionResult TemFalhaCurta(const std::string& linhaErro) const {
    auto log = Log();
    for (size_t i = 0; i + 1 < log.size(); ++i) {
      if (log[i] == linhaErro && log[i + 1].rfind("*****Erro: ", 0) == 0 && log[i + 1].size() > 11)
        return ::testing::AssertionSuccess();
    }
    std::string todo;
    for (const auto& l : log) todo += "\n  " + l;
    return ::testing::AssertionFailure() << "sem a falha [" << linhaErro << "] no log:" << todo;
  }
  // The two lines of a failure for which the Part writes nothing: the
  // statement and the message.
  ::testing::AssertionResult TemFalhaSemLinha(const std::string& sql, const std::string& mensagem = "") const {
    auto log = Log();
    for (size_t i = 0; i + 1 < log.size(); ++i) {
      if (log[i] == ">>>>>SQL Executado: " + sql && log[i + 1].rfind("*****Erro: ", 0) == 0 &&
          log[i + 1].find(mensagem) != std::string::npos && (i == 0 || log[i - 1].rfind("Erro", 0) != 0))
        return ::testing::AssertionSuccess();
    }
    std::string todo;
    for (const auto& l : log) todo += "\n  " + l;
    return ::testing::AssertionFailure() << "sem a falha [" << sql << "] no log:" << todo;
  }

  // Every failure counted by the statement runner has its message line.
  void FalhasNoLog() const {
    int linhas = 0;
    for (const auto& l : Log())
      if (l.rfind("*****Erro: ", 0) == 0) ++linhas;
    EXPECT_EQ(linhas, s_.vErrorsCount);
  }

  std::string dir_;
  bool excecaoCriada_ = false;
  teste::TelaTeste tela_;
  run::Servicos s_{tela_};
  DadosReferencia d_{s_};
};

// Steps 8 to 15 and the refreshes of the post-update fix-ups, in run order,
// inside an update run and in the reference preparation: nothing in the
// fixture pair conflicts, so nothing fails.
TEST_F(RefdataTest, AllRefreshesInRunOrderOnTheFixturePairFailNothing) {
  for (bool atualizando : {true, false}) {
    SCOPED_TRACE(atualizando ? "atualizando" : "preparando");
    if (!atualizando) CriaBases();
    s_.VAtualizando = atualizando;
    d_.AtualizaRBTable();
    d_.AtualizaRBField();
    d_.AtualizaOpcoesAcesso();
    d_.AtualizaAcoesImpressao();
    d_.AtualizaAcoesPDV();
    d_.InsereParametros();
    d_.CopiaMensagensGenericas();
    d_.AtualizaModelosDocumento();
    d_.AtualizaParametros();
    d_.AtualizaMensagensGenericas();
    s_.CommitWork();
    EXPECT_EQ(s_.vErrorsCount, 0);
    for (const auto& l : Log()) EXPECT_EQ(l.find("Erro"), std::string::npos) << l;
    EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM GPARAMETROS"), "14");
    EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM GMSG"), "3");
  }
}

TEST_F(RefdataTest, ReportTablesReplaceSystemRowsAndKeepUserViewAndComplementRows) {
  d_.AtualizaRBTable();
  d_.AtualizaRBField();

  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM RB_TABLE ORDER BY TABLE_NAME"),
            (std::vector<std::string>{"GCLIENTE|Clientes|<null>", "MINHA|Minha tabela|U",
                                      "TPRODUTO|Produtos d'Agua|<null>", "VIEWX|Outra visao|<null>",
                                      "VIEW_CLI|Visao do cliente|S", "VIEW_VENDAS|Vendas|<null>",
                                      "XREFUSU|Do usuario na referencia|<null>"}));
  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM RB_FIELD ORDER BY TABLE_NAME, FIELD_NAME"),
            (std::vector<std::string>{
                "GCLIENTE|APELIDO|Apelido|dtString|T|T|T|F|F|U",
                "GCLIENTE|CODIGO|Codigo|dtInteger|T|T|T|F|T|<null>",
                "GCLIENTE|NOME|Nome|dtString|T|T|T|T|F|<null>",
                "TPRODCOMPL|COR|Cor|dtString|T|T|T|F|F|<null>",
                "TPRODUTO|DESCR|Descri'cao d'Agua|dtString|T|F|T|F|F|<null>",
                "VIEW_CLI|NOME|Nome|dtString|T|T|T|F|F|S",
                "VIEW_VENDAS|TOTAL|Total|dtDouble|T|T|T|F|F|<null>",
            }));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(s_.vErrorsCount, 0);
  // Three rows counted (no VIEW_ or complement rows), four walked: the bar
  // stays full at the end.
  ASSERT_FALSE(tela_.itens.empty());
  EXPECT_EQ(tela_.itens.front().maximo, 3);
  EXPECT_EQ(tela_.itens.front().posicao, 0);
  EXPECT_EQ(tela_.itens.back().maximo, 3);
  EXPECT_EQ(tela_.itens.back().posicao, 3);
  EXPECT_GE(tela_.mensagensProcessadas, 4);
}

TEST_F(RefdataTest, AUserRowBlocksItsReferenceTwinWhichIsLoggedWithItsStatement) {
  s_.Database2.executa("INSERT INTO RB_TABLE VALUES ('TPRODUTO', 'Meus produtos', 'U')");
  d_.AtualizaRBTable();

  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM RB_TABLE WHERE TABLE_NAME = 'TPRODUTO'"),
            (std::vector<std::string>{"TPRODUTO|Meus produtos|U"}));
  auto log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "Erro Inserindo Registro RB_TABLE ");
  EXPECT_EQ(log[1],
            ">>>>>SQL Executado: INSERT INTO RB_TABLE (TABLE_NAME,TABLE_ALIAS) VALUES ('TPRODUTO','Produtos d''Agua')\r\n");
  EXPECT_EQ(log[2], "*****Erro: " + s_.VErro_SQL);
  EXPECT_NE(s_.VErro_SQL.find("PK_RB_TABLE"), std::string::npos) << s_.VErro_SQL;
  EXPECT_EQ(s_.vErrorsCount, 1);
}

TEST_F(RefdataTest, InsereRBFieldAddsOneRowAndLogsADuplicate) {
  d_.InsereRBField("TMOVCOMPL", "CODMOV", "Movimento d'estoque", "dtInteger");
  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM RB_FIELD WHERE TABLE_NAME = 'TMOVCOMPL'"),
            (std::vector<std::string>{"TMOVCOMPL|CODMOV|Movimento d'estoque|dtInteger|T|T|T|T|F|<null>"}));
  EXPECT_TRUE(Log().empty());

  d_.InsereRBField("TMOVCOMPL", "CODMOV", "Movimento d'estoque", "dtInteger");
  EXPECT_TRUE(TemFalha("Erro Inserindo Registro na tabela RB_FIELD ",
                       "INSERT INTO RB_FIELD (TABLE_NAME,FIELD_NAME,FIELD_ALIAS,DATATYPE,SELECTABLE,SEARCHABLE,SORTABLE,"
                       "AUTOSEARCH,MANDATORY) VALUES ('TMOVCOMPL','CODMOV','Movimento d''estoque','dtInteger','T','T','T',"
                       "'T','F')",
                       "PK_RB_FIELD"));
  EXPECT_EQ(s_.vErrorsCount, 1);
}

TEST_F(RefdataTest, AccessOptionsOnAVersionedTargetAreReplacedWithoutGrants) {
  d_.AtualizaOpcoesAcesso();

  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM GOPCOESACESSO ORDER BY SISTEMA, CODOPCAO"),
            (std::vector<std::string>{
                "E|MN_INCLUIRLANC|MN_LANC|Incluir|13|P",
                "F|MN_ALTERAR|MN_LANC|Alterar|11|P",
                "F|MN_BAIXARLANC|MN_LANC|Baixar lancamento|10|P",
                "F|MN_CAIXA|MN_REL|Caixa d'Agua|12|P",
                "F|MN_MINHA||Minha opcao|500|U",
                "F|MN_SEMCODIGO||Sem codigo|<null>|P",  // a NULL code stays NULL
            }));
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM GPERFILACESSO"), "0");
  EXPECT_EQ(Log(), (std::vector<std::string>{"Excluindo Opções de Acesso...", "Recriando Opções de Acesso..."}));
  EXPECT_EQ(s_.vErrorsCount, 0);
}

TEST_F(RefdataTest, TargetWithoutVersionGrantsFinancialOptionsToEveryProfileOfTheSubsystem) {
  s_.VVersaoAnterior = "";
  s_.Database2.executa("INSERT INTO GPERFILACESSO VALUES ('F', 'ADMIN', 'MN_BAIXARLANC', 0)");
  d_.AtualizaOpcoesAcesso();

  // MN_ALTERAR matches as a part of the list text; MN_CAIXA and the empty
  // parent code do not. Check values computed by hand from the code units.
  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM GPERFILACESSO ORDER BY SISTEMA, CODOPCAO, CODPERFIL"),
            (std::vector<std::string>{
                "E|ESTOQUE|MN_INCLUIRLANC|1404",
                "F|ADMIN|MN_ALTERAR|1151",
                "F|CAIXA|MN_ALTERAR|1238",
                "F|ADMIN|MN_BAIXARLANC|0",  // the grant that was there stays
                "F|CAIXA|MN_BAIXARLANC|1446",
            }));
  // The duplicate grant is counted; the Part writes no line of its own for
  // it, so the log has its statement and the message.
  EXPECT_TRUE(TemFalhaSemLinha("INSERT INTO GPERFILACESSO (SISTEMA,CODPERFIL,CODOPCAO,CONTROLE) VALUES "
                               "('F','ADMIN','MN_BAIXARLANC',1344)",
                               "PK_GPERFILACESSO"));
  EXPECT_EQ(s_.vErrorsCount, 1);
  FalhasNoLog();
}

// A number column that holds something else in the reference is written as
// a quoted literal, so it can only fail as a value, never change the
// statement.
TEST_F(RefdataTest, ANonNumericValueIsNeverSplicedIntoTheStatement) {
  struct Caso {
    std::string tabela, coluna, chave, valor;  // valor as an SQL literal
    std::function<void()> passo;
    std::string linhaErro, sql, verificacao;
  };
  std::vector<Caso> casos = {
      {"GOPCOESACESSO", "CODIGO", "CODOPCAO = 'MN_CAIXA'", "'12,''X'')--'", [&] { d_.AtualizaOpcoesAcesso(); },
       "Erro Inserindo Registro GOPCOESACESSO",
       "INSERT INTO GOPCOESACESSO (SISTEMA,CODOPCAO,CODPAI,DESCRICAO,CODIGO,PROPRIETARIO) VALUES "
       "('F','MN_CAIXA','MN_REL','Caixa d''Agua','12,''X'')--','P')",
       "SELECT COUNT(*) FROM GOPCOESACESSO WHERE PROPRIETARIO = 'X'"},
      {"GACOESIMP", "CODEMPRESA", "CODACAO = 'IMP_NF'", "'9,''IMP_HACK'',''x'',''F'')--'", [&] { d_.AtualizaAcoesImpressao(); },
       "Erro Inserindo Registro GACOESIMP",
       "INSERT INTO GACOESIMP (CODEMPRESA,CODACAO,DESCRICAO,SISTEMA) VALUES "
       "('9,''IMP_HACK'',''x'',''F'')--','IMP_NF','Imprimir nota','F')",
       "SELECT COUNT(*) FROM GACOESIMP WHERE CODACAO = 'IMP_HACK'"},
  };
  for (const auto& c : casos) {
    s_.Database1.executa("ALTER TABLE " + c.tabela + " ALTER " + c.coluna + " TYPE VARCHAR(40)");
    s_.Database1.executa("UPDATE " + c.tabela + " SET " + c.coluna + " = " + c.valor + " WHERE " + c.chave);
    // The statement as built (these Parts log no statement line for a
    // failed insert): collected in script-only mode.
    s_.VGeraArquivo = true;
    s_.MemoSQL.clear();
    c.passo();
    s_.VGeraArquivo = false;
    EXPECT_NE(std::find(s_.MemoSQL.begin(), s_.MemoSQL.end(), c.sql + ";"), s_.MemoSQL.end()) << c.tabela;
    c.passo();
    EXPECT_TRUE(TemFalhaCurta(c.linhaErro)) << c.tabela;
    EXPECT_EQ(teste::Valor(s_.Database2, c.verificacao), "0") << c.tabela;
  }
  FalhasNoLog();
}

TEST(ValorControle, CodeUnitsSumProductAndRounding) {
  struct Caso {
    std::string texto;
    int32_t esperado;
  };
  std::vector<Caso> casos = {
      {"AB", 129},
      {"ADMINMN_BAIXARLANCF", 1344},
      {"A\x80", 66},                    // the euro sign is U+20AC, not the byte 0x80
      {"\x03\x02", 8},                  // 7.5 rounds to the even 8
      {"\x01\x02\x02", 2},              // 2.5 rounds to the even 2
      {std::string(40, '\x99'), -167083},  // the product wraps around 32 bits
      {"", 0},
      {"A", 0},
      {std::string("A\0B", 3), 0},  // second unit zero: no division
  };
  for (const auto& c : casos) EXPECT_EQ(ValorControle(c.texto), c.esperado) << c.texto;
}

// The same characters give the same check value whether the texts arrive as
// Windows-1252 bytes or, on connections with the UTF8 character set, as
// UTF-8.
TEST(ValorControle, Utf8TextsGiveTheValueOfTheirCharacters) {
  for (std::string t : {"A\x80", "ADMINMN_BAIXARLANCF", "\xC1GUA\xE7\xE3o", "A\x9C\x99\x80\xFF"})
    EXPECT_EQ(ValorControle(support::Win1252ParaUtf8(t), true), ValorControle(t)) << t;
  EXPECT_EQ(ValorControle("A\u20AC", true), 66);
}

TEST_F(RefdataTest, PrintActionsKeepLinkedAndUserRowsAndCopyTheRest) {
  d_.AtualizaAcoesImpressao();

  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM GACOESIMP ORDER BY CODACAO"),
            (std::vector<std::string>{
                "2|IMP_MEU|Meu movimento|F|X",
                "1|IMP_NF|Imprimir nota|F|<null>",
                "<null>|IMP_PED|Pedido d'Agua|F|<null>",  // a NULL company stays NULL
                "1|IMP_REL|Relatorio do cliente|F|<null>",
            }));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(s_.vErrorsCount, 0);
}

TEST_F(RefdataTest, PointOfSaleActionsBoundToAKeyOnlyGetTheirDefaultKey) {
  d_.AtualizaAcoesPDV();

  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM TPDVACOES ORDER BY CODACAO"),
            (std::vector<std::string>{
                "PDV_AGUA|Agua do cliente|F5|Tecla 'F5'",
                "PDV_CANC|Cancelar o item d'venda|F3|F3",
                "PDV_VENDA|Venda do cliente|F2|F2",
            }));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(s_.vErrorsCount, 0);
}

TEST_F(RefdataTest, DocumentModelsAreReplacedEntirely) {
  d_.AtualizaModelosDocumento();
  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM TMODELODOC ORDER BY CODMOD"),
            (std::vector<std::string>{"55|Nota Fiscal Eletronica", "65|Nota d'consumidor"}));

  s_.Database1.executa("DELETE FROM TMODELODOC");
  d_.AtualizaModelosDocumento();
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM TMODELODOC"), "0");
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(s_.vErrorsCount, 0);
}

// Failed deletes, inserts and updates of steps 8 to 15 are each logged with
// the lines their Part gives, and counted: the error line, the statement and
// the message where the Part writes the statement (the inserts of steps 8, 9
// and 15); the error line and the message where it does not (the deletes, the
// inserts of steps 10 and 11); the statement and the message where the Part
// writes no line of its own (the point-of-sale statements).
TEST_F(RefdataTest, EveryFailedStatementIsLoggedWithThePartsLines) {
  s_.Database2.executa("DELETE FROM TPDVACOES WHERE CODACAO = 'PDV_CANC'");
  s_.Database2.executa("COMMIT WORK");
  for (const char* t : {"RB_TABLE", "RB_FIELD", "GOPCOESACESSO", "GACOESIMP", "TPDVACOES", "TMODELODOC"})
    Bloqueia(t, "DELETE");
  Bloqueia("TPDVACOES", "INSERT");
  Bloqueia("TPDVACOES", "UPDATE");
  Bloqueia("GOPCOESACESSO", "INSERT", "NEW.CODOPCAO = 'MN_BAIXARLANC'");
  Bloqueia("GACOESIMP", "INSERT");

  struct Caso {
    std::function<void()> passo;
    std::vector<std::pair<std::string, std::string>> completas;  // error line, statement
    std::vector<std::string> curtas;                             // error line
    std::vector<std::string> semLinha;                           // statement
  };
  std::vector<Caso> casos = {
      {[&] { d_.AtualizaRBTable(); },
       {{"Erro Inserindo Registro RB_TABLE ",
         "INSERT INTO RB_TABLE (TABLE_NAME,TABLE_ALIAS) VALUES ('GCLIENTE','Clientes')\r\n"}},
       {"Erro Excluindo Registros RB_TABLE "},
       {}},
      {[&] { d_.AtualizaRBField(); }, {}, {"Erro Excluindo Campos RB_FIELD"}, {}},
      {[&] { d_.AtualizaOpcoesAcesso(); },
       {},
       {"Erro Excluindo Registros GOPCOESACESSO", "Erro Inserindo Registro GOPCOESACESSO"},
       {}},
      {[&] { d_.AtualizaAcoesImpressao(); },
       {},
       {"Erro Excluindo Registros GACOESIMP", "Erro Inserindo Registro GACOESIMP"},
       {}},
      {[&] { d_.AtualizaAcoesPDV(); },
       {},
       {"Erro Excluindo Registros TPDVACOES"},
       {"UPDATE TPDVACOES set TECLA_DEF = 'F5',NOMETECLA_DEF='Tecla ''F5''' where CODACAO = 'PDV_AGUA'",
        "INSERT INTO TPDVACOES (CODACAO,DESCRICAO,TECLA_DEF,NOMETECLA_DEF) VALUES "
        "('PDV_CANC','Cancelar o item d''venda','F3','F3')"}},
      {[&] { d_.AtualizaModelosDocumento(); },
       {{"Erro Inserindo Registro TMODELODOC ",
         "INSERT INTO TMODELODOC (CODMOD,DESCRICAO) VALUES ('55','Nota Fiscal Eletronica')\r\n"}},
       {"Erro Excluindo Registros TMODELODOC "},
       {}},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    s_.MemoLog.clear();
    s_.vErrorsCount = 0;
    casos[i].passo();
    for (const auto& [linha, sql] : casos[i].completas) EXPECT_TRUE(TemFalha(linha, sql)) << "caso " << i;
    for (const auto& linha : casos[i].curtas) EXPECT_TRUE(TemFalhaCurta(linha)) << "caso " << i;
    for (const auto& sql : casos[i].semLinha) EXPECT_TRUE(TemFalhaSemLinha(sql)) << "caso " << i;
    // No statement line follows an error line whose Part gives none.
    auto log = Log();
    for (size_t k = 0; k + 1 < log.size(); ++k) {
      for (const auto& linha : casos[i].curtas)
        if (log[k] == linha) {
          EXPECT_EQ(log[k + 1].rfind("*****Erro: ", 0), 0u) << "caso " << i << ": " << linha;
        }
    }
    const size_t esperadas = casos[i].completas.size() + casos[i].curtas.size() + casos[i].semLinha.size();
    EXPECT_GE(s_.vErrorsCount, static_cast<int>(esperadas)) << "caso " << i;
    FalhasNoLog();
  }
}

TEST_F(RefdataTest, ScriptOnlyModeCollectsTheStepsStatementsAndLeavesTheTargetAlone) {
  const std::string sqlAntes = "SELECT (SELECT COUNT(*) FROM RB_TABLE) || '/' || (SELECT COUNT(*) FROM GOPCOESACESSO)"
                               " || '/' || (SELECT COUNT(*) FROM TPDVACOES) || '/' || (SELECT COUNT(*) FROM TMODELODOC)"
                               " || '/' || (SELECT COUNT(*) FROM GPERFILACESSO) FROM RDB$DATABASE";
  const std::string antes = teste::Valor(s_.Database2, sqlAntes);
  s_.VGeraArquivo = true;
  s_.VVersaoAnterior = "";
  d_.AtualizaRBTable();
  d_.AtualizaOpcoesAcesso();
  d_.AtualizaAcoesPDV();
  d_.AtualizaModelosDocumento();

  EXPECT_EQ(s_.MemoSQL,
            (std::vector<std::string>{
                "DELETE FROM RB_TABLE WHERE TABLE_NAME NOT LIKE 'VIEW_%' AND (OWNER IS NULL OR OWNER = 'S');",
                "INSERT INTO RB_TABLE (TABLE_NAME,TABLE_ALIAS) VALUES ('GCLIENTE','Clientes')\r\n;",
                "INSERT INTO RB_TABLE (TABLE_NAME,TABLE_ALIAS) VALUES ('TPRODUTO','Produtos d''Agua')\r\n;",
                "INSERT INTO RB_TABLE (TABLE_NAME,TABLE_ALIAS) VALUES ('VIEW_VENDAS','Vendas')\r\n;",
                "INSERT INTO RB_TABLE (TABLE_NAME,TABLE_ALIAS) VALUES ('XREFUSU','Do usuario na referencia')\r\n;",
                "DELETE FROM GOPCOESACESSO WHERE (PROPRIETARIO <> 'U' OR PROPRIETARIO IS NULL)\r\n;",
                "INSERT INTO GOPCOESACESSO (SISTEMA,CODOPCAO,CODPAI,DESCRICAO,CODIGO,PROPRIETARIO) VALUES "
                "('F','MN_BAIXARLANC','MN_LANC','Baixar lancamento',10,'P');",
                "INSERT INTO GPERFILACESSO (SISTEMA,CODPERFIL,CODOPCAO,CONTROLE) VALUES ('F','ADMIN','MN_BAIXARLANC',1344);",
                "INSERT INTO GPERFILACESSO (SISTEMA,CODPERFIL,CODOPCAO,CONTROLE) VALUES ('F','CAIXA','MN_BAIXARLANC',1446);",
                "INSERT INTO GOPCOESACESSO (SISTEMA,CODOPCAO,CODPAI,DESCRICAO,CODIGO,PROPRIETARIO) VALUES "
                "('F','MN_ALTERAR','MN_LANC','Alterar',11,'P');",
                "INSERT INTO GPERFILACESSO (SISTEMA,CODPERFIL,CODOPCAO,CONTROLE) VALUES ('F','ADMIN','MN_ALTERAR',1151);",
                "INSERT INTO GPERFILACESSO (SISTEMA,CODPERFIL,CODOPCAO,CONTROLE) VALUES ('F','CAIXA','MN_ALTERAR',1238);",
                "INSERT INTO GOPCOESACESSO (SISTEMA,CODOPCAO,CODPAI,DESCRICAO,CODIGO,PROPRIETARIO) VALUES "
                "('F','MN_CAIXA','MN_REL','Caixa d''Agua',12,'P');",
                "INSERT INTO GOPCOESACESSO (SISTEMA,CODOPCAO,CODPAI,DESCRICAO,CODIGO,PROPRIETARIO) VALUES "
                "('E','MN_INCLUIRLANC','MN_LANC','Incluir',13,'P');",
                "INSERT INTO GPERFILACESSO (SISTEMA,CODPERFIL,CODOPCAO,CONTROLE) VALUES ('E','ESTOQUE','MN_INCLUIRLANC',1404);",
                "INSERT INTO GOPCOESACESSO (SISTEMA,CODOPCAO,CODPAI,DESCRICAO,CODIGO,PROPRIETARIO) VALUES "
                "('F','MN_SEMCODIGO','','Sem codigo',NULL,'P');",
                "DELETE FROM TPDVACOES WHERE NOT EXISTS (SELECT T.* FROM TPDVTECLAS T WHERE T.CODACAO=TPDVACOES.CODACAO);",
                // The look-ups read the unchanged target, where PDV_CANC was not deleted.
                "UPDATE TPDVACOES set TECLA_DEF = 'F2',NOMETECLA_DEF='F2' where CODACAO = 'PDV_VENDA';",
                "UPDATE TPDVACOES set TECLA_DEF = 'F3',NOMETECLA_DEF='F3' where CODACAO = 'PDV_CANC';",
                "UPDATE TPDVACOES set TECLA_DEF = 'F5',NOMETECLA_DEF='Tecla ''F5''' where CODACAO = 'PDV_AGUA';",
                "DELETE FROM TMODELODOC;",
                "INSERT INTO TMODELODOC (CODMOD,DESCRICAO) VALUES ('55','Nota Fiscal Eletronica')\r\n;",
                "INSERT INTO TMODELODOC (CODMOD,DESCRICAO) VALUES ('65','Nota d''consumidor')\r\n;",
            }));
  EXPECT_EQ(teste::Valor(s_.Database2, sqlAntes), antes);
  EXPECT_EQ(s_.vErrorsCount, 0);
}

TEST_F(RefdataTest, ScriptOnlyModeStillRefreshesParametersAndMessagesOnTheTarget) {
  s_.VGeraArquivo = true;
  d_.AtualizaParametros();
  d_.AtualizaMensagensGenericas();
  EXPECT_TRUE(s_.MemoSQL.empty());
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM GPARAMETROS"), "14");
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT PROBLEMA FROM GMSG WHERE CODMSG = 1"), "Falta d'agua");
  EXPECT_EQ(s_.vErrorsCount, 0);
}

TEST_F(RefdataTest, ParametersAreCreatedPerCompanyWithLegacyValuesAndRefreshedKeepingTheCustomersValue) {
  d_.AtualizaParametros();

  auto log = Log();
  // Company 1 gets G_CASASDEC once (the reference's second G_CASASDEC row
  // then updates it); company 2 already has it.
  std::vector<std::string> esperado = {
      "NOVO Parâmetro-> F_JUROS",       "NOVO Parâmetro-> G_CASASDEC",    "NOVO Parâmetro-> G_CONFIG",
      "NOVO Parâmetro-> G_CONFIG||'!'", "NOVO Parâmetro-> G_LIMIT_VALOR", "NOVO Parâmetro-> H_SEMCOLUNA",
      "NOVO Parâmetro-> X_NENHUMA",     "NOVO Parâmetro-> F_JUROS",       "NOVO Parâmetro-> G_CONFIG",
      "NOVO Parâmetro-> G_CONFIG||'!'", "NOVO Parâmetro-> G_LIMIT_VALOR", "NOVO Parâmetro-> H_SEMCOLUNA",
      "NOVO Parâmetro-> X_NENHUMA"};
  EXPECT_EQ(log, esperado);

  // Values: legacy table by area ("T_" wins over "G_"), the reference value
  // when there is no area, no column, PAROPCOES "I", or a name that is not a
  // plain column name.
  EXPECT_EQ(Linhas(s_.Database2,
                   "SELECT CODEMPRESA, PARAMETRO, PARVALOR FROM GPARAMETROS ORDER BY CODEMPRESA, PARAMETRO"),
            (std::vector<std::string>{
                "1|F_JUROS|1.5",
                "1|G_CASASDEC|3",
                "1|G_CONFIG|config d'empresa 1",
                "1|G_CONFIG||'!'|valor ref",
                "1|G_LIMIT_VALOR|1234.50",
                "1|H_SEMCOLUNA|padrao",
                "1|X_NENHUMA|sem area",
                "2|F_JUROS|1.5",
                "2|G_CASASDEC|4",
                "2|G_CONFIG|config d'empresa 1",
                "2|G_CONFIG||'!'|valor ref",
                "2|G_LIMIT_VALOR|1234.50",
                "2|H_SEMCOLUNA|padrao",
                "2|X_NENHUMA|sem area",
            }));
  // The existing row takes the reference's descriptive columns and keeps the
  // customer's value, look-up settings and memo.
  EXPECT_EQ(Linhas(s_.Database2,
                   "SELECT MENUPAI, ORDEM, PARVALOR, PARDESCRICAO, PARTIPO, PARLISTA, PAROPCOES, PARTABELAPESQ, "
                   "PARCAMPOS, PARCAMPORET, PARCAMPODISPLAY, PARCAMPOWHERE, PARHELP, PARMEMO FROM GPARAMETROS "
                   "WHERE CODEMPRESA = 2 AND PARAMETRO = 'G_CASASDEC'"),
            (std::vector<std::string>{
                "MN_GERAL|1|4|Casas decimais|N|0;1;2;3||TAB|C1|C1|C1|W|Ajuda d'casas|memo do cliente"}));
  // A new row takes everything from the reference.
  EXPECT_EQ(Linhas(s_.Database2,
                   "SELECT MENUPAI, ORDEM, PARDESCRICAO, PAROPCOES, PARTABELAPESQ, PARCAMPOS, PARCAMPORET, "
                   "PARCAMPODISPLAY, PARCAMPOWHERE, PARHELP FROM GPARAMETROS WHERE CODEMPRESA = 2 AND PARAMETRO = "
                   "'F_JUROS'"),
            (std::vector<std::string>{"MN_FIN|5|Juros|I|FTAXA|COD;TAXA|TAXA|COD|ATIVO=1|Juros ao mes"}));
  // G_CONFIG's memo comes from the company's own legacy row.
  EXPECT_EQ(Linhas(s_.Database2, "SELECT CODEMPRESA, PARMEMO FROM GPARAMETROS WHERE PARAMETRO = 'G_CONFIG' ORDER BY 1"),
            (std::vector<std::string>{"1|config d'empresa 1", "2|config da empresa 2"}));
  EXPECT_EQ(tela_.itens.front().maximo, 8);
  EXPECT_EQ(s_.LblStatus, "Criando novo Parâmetro...");
  EXPECT_EQ(s_.vErrorsCount, 0);
}

// A second refresh finds every row up to date and writes none of them again,
// while a row whose description changed is still refreshed.
TEST_F(RefdataTest, ParametersAlreadyUpToDateAreNotWrittenAgain) {
  d_.AtualizaParametros();
  s_.Database2.executa("UPDATE GPARAMETROS SET PARDESCRICAO = 'mudou' WHERE CODEMPRESA = 2 AND PARAMETRO = 'F_JUROS'");
  s_.Database2.executa("COMMIT");
  const std::string versoes =
      "SELECT CODEMPRESA || '/' || TRIM(PARAMETRO) || '/' || RDB$RECORD_VERSION FROM GPARAMETROS ORDER BY 1";
  const auto antes = Linhas(s_.Database2, versoes);
  d_.AtualizaParametros();
  s_.Database2.executa("COMMIT");
  const auto depois = Linhas(s_.Database2, versoes);
  ASSERT_EQ(antes.size(), depois.size());
  for (size_t i = 0; i < antes.size(); ++i) {
    if (antes[i].rfind("2/F_JUROS/", 0) == 0)
      EXPECT_NE(antes[i], depois[i]);
    else
      EXPECT_EQ(antes[i], depois[i]);
  }
  EXPECT_EQ(Linhas(s_.Database2, "SELECT PARDESCRICAO FROM GPARAMETROS WHERE CODEMPRESA = 2 AND PARAMETRO = 'F_JUROS'"),
            std::vector<std::string>{"Juros"});
}

TEST_F(RefdataTest, AFailedParameterIsLoggedAndTheOthersGoOn) {
  Bloqueia("GPARAMETROS", "INSERT", "NEW.PARAMETRO = 'F_JUROS' AND NEW.CODEMPRESA = 1");
  Bloqueia("GPARAMETROS", "UPDATE", "NEW.PARAMETRO = 'G_CASASDEC' AND NEW.CODEMPRESA = 2");
  d_.AtualizaParametros();

  // The reference holds G_CASASDEC for two companies: both rows try the
  // update of company 2.
  std::vector<std::string> inicios = {
      "*****Erro: criando Parâmetro-> F_JUROS Erro: exception",
      "NOVO Parâmetro-> G_CASASDEC",
      "NOVO Parâmetro-> G_CONFIG",
      "NOVO Parâmetro-> G_CONFIG||'!'",
      "NOVO Parâmetro-> G_LIMIT_VALOR",
      "NOVO Parâmetro-> H_SEMCOLUNA",
      "NOVO Parâmetro-> X_NENHUMA",
      "NOVO Parâmetro-> F_JUROS",
      "*****Erro: Atualizando Parâmetro: G_CASASDEC Erro: exception",
      "*****Erro: Atualizando Parâmetro: G_CASASDEC Erro: exception",
      "NOVO Parâmetro-> G_CONFIG",
  };
  auto log = Log();
  ASSERT_GE(log.size(), inicios.size());
  for (size_t i = 0; i < inicios.size(); ++i) EXPECT_EQ(log[i].rfind(inicios[i], 0), 0u) << i << ": " << log[i];
  EXPECT_NE(log[0].find("E_BLOQUEIO"), std::string::npos) << log[0];
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM GPARAMETROS"), "13");
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT PARDESCRICAO FROM GPARAMETROS WHERE CODEMPRESA = 2 AND PARAMETRO = "
                                       "'G_CASASDEC'"),
            "Descricao antiga");
  EXPECT_EQ(s_.vErrorsCount, 0);  // not a statement of the runner
}

TEST_F(RefdataTest, ParametersWithoutAnyReferenceRowChangeNothing) {
  s_.Database1.executa("UPDATE GPARAMETROS SET ORDEM = ''");
  d_.AtualizaParametros();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Parametros não poderam ser atualizados, tabela de origem não possui",
                                             "Parametros configurados!"}));
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM GPARAMETROS"), "1");
}

// Steps 13 and 14 only work outside an update run (the reference
// preparation); a conflict there ends the step with an error.
TEST_F(RefdataTest, ParameterAndMessageCopiesOfThePipelineDependOnTheRunFlag) {
  s_.VAtualizando = true;
  d_.InsereParametros();
  d_.CopiaMensagensGenericas();
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM GPARAMETROS"), "1");
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM GMSG"), "3");

  s_.VAtualizando = false;
  d_.InsereParametros();
  d_.CopiaMensagensGenericas();
  EXPECT_EQ(Linhas(s_.Database2,
                   "SELECT PARAMETRO, PARVALOR, ORDEM, PARHELP FROM GPARAMETROS WHERE CODEMPRESA = 1 ORDER BY 1"),
            (std::vector<std::string>{"F_JUROS||5|Juros ao mes", "G_CASASDEC||1|Ajuda d'casas", "G_CONFIG||2|",
                                      "G_CONFIG||'!'||3|", "G_LIMIT_VALOR||4|", "H_SEMCOLUNA||6|",
                                      "X_NENHUMA||7|"}));
  EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM GMSG ORDER BY CODMSG"),
            (std::vector<std::string>{"1|Falta d'agua|Abra o registro|E|S", "2|Problema dois|Solucao dois|A|<null>",
                                      "4|Antiga|Antiga|E|S", "5|Obsoleta|x|E|<null>", "10|Do usuario|x|E|U"}));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(s_.vErrorsCount, 0);

  // A second pass finds its rows already there.
  EXPECT_THROW(d_.InsereParametros(), db::Erro);
  EXPECT_THROW(d_.CopiaMensagensGenericas(), db::Erro);
}

TEST_F(RefdataTest, GenericMessagesReplaceSystemRowsAndKeepUserRows) {
  // The second refresh (the next release) replaces the rows of the first: a
  // message without owner stays system-owned in the target.
  for (int vez = 0; vez < 2; ++vez) {
    d_.AtualizaMensagensGenericas();
    EXPECT_EQ(Linhas(s_.Database2, "SELECT * FROM GMSG ORDER BY CODMSG"),
              (std::vector<std::string>{"1|Falta d'agua|Abra o registro|E|S",
                                        "2|Problema dois|Solucao dois|A|<null>", "10|Do usuario|x|E|U"}));
  }
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(s_.LblStatus, "Verificando Origem das Mensagens Genéricas...");
  EXPECT_EQ(tela_.itens.back().maximo, 2);

  s_.Database1.executa("DELETE FROM GMSG WHERE PROPRIETARIO IS NULL OR PROPRIETARIO = 'S'");
  d_.AtualizaMensagensGenericas();
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Mensagens Genéricas não poderam ser atualizadas, tabela de origem não possui informações."}));
  EXPECT_EQ(teste::Valor(s_.Database2, "SELECT COUNT(*) FROM GMSG"), "3");
}

TEST_F(RefdataTest, AFailedMessageInsertKeepsTheOldMessagesAndThePendingWork) {
  // Work of earlier steps, not yet committed.
  s_.Database2.executa("INSERT INTO RB_TABLE VALUES ('ANTES', 'Pendente', NULL)");
  // A user message holds the code of a system message of the reference.
  s_.Database2.executa("INSERT INTO GMSG VALUES (2, 'Minha', 'x', 'E', 'U')");
  d_.AtualizaMensagensGenericas();

  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Erro ao atualizar Mensagens Genéricas -> ", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("PK_GMSG"), std::string::npos) << log[0];

  // Later work in the same transaction goes on, and the commit keeps
  // everything but the refresh.
  s_.Database2.executa("INSERT INTO RB_TABLE VALUES ('DEPOIS', 'Pendente', NULL)");
  s_.CommitWork();
  EXPECT_EQ(s_.vErrorsCount, 0);
  db::Conexao outra(teste::Parametros(dir_ + "/alvo.fdb"));
  outra.abre();
  EXPECT_EQ(Linhas(outra, "SELECT CODMSG, PROBLEMA, PROPRIETARIO FROM GMSG ORDER BY CODMSG"),
            (std::vector<std::string>{"2|Minha|U", "4|Antiga|S", "5|Obsoleta|<null>", "10|Do usuario|U"}));
  EXPECT_EQ(Linhas(outra, "SELECT TABLE_NAME FROM RB_TABLE WHERE TABLE_ALIAS = 'Pendente' ORDER BY 1"),
            (std::vector<std::string>{"ANTES", "DEPOIS"}));
}

TEST_F(RefdataTest, MessagesRefreshIsOneUnitAlsoOnAConnectionThatCommitsEveryStatement) {
  s_.Database2.definePolitica(db::PoliticaCommit::PorComando);
  db::Conexao outra(teste::Parametros(dir_ + "/alvo.fdb"));
  outra.abre();
  const std::string mensagens = "SELECT CODMSG FROM GMSG ORDER BY CODMSG";

  s_.Database2.executa("INSERT INTO GMSG VALUES (2, 'Minha', 'x', 'E', 'U')");
  d_.AtualizaMensagensGenericas();
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].rfind("Erro ao atualizar Mensagens Genéricas -> ", 0), 0u) << Log()[0];
  EXPECT_EQ(teste::Coluna(outra, mensagens), (std::vector<std::string>{"2", "4", "5", "10"}));

  s_.Database2.executa("DELETE FROM GMSG WHERE CODMSG = 2");
  d_.AtualizaMensagensGenericas();
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_EQ(teste::Coluna(outra, mensagens), (std::vector<std::string>{"1", "2", "10"}));
  EXPECT_EQ(s_.Database2.politica(), db::PoliticaCommit::PorComando);
}

}  // namespace
}  // namespace zyl
