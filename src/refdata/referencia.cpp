// Reference data refreshes: the system-owned rows of the business
// application's catalogues are replaced or completed from the reference
// database (`Database1`); the customer's own rows and values stay.
//
// Values read from a database are written into statement text as SQL string
// literals with their inner quotes doubled, so a text holding an apostrophe
// arrives intact and can never change the statement (a NULL text is written
// as ''); numeric columns are written as numbers, a NULL number as NULL.
#include "refdata/referencia.h"

#include <cmath>
#include <optional>
#include <unordered_map>

#include "support/texto.h"
#include "support/utils.h"

namespace zyl::refdata {

namespace {

// Financial-entry options granted to every profile of a base without a
// recorded version.
constexpr const char* kOpcoesLancamento =
    "MN_BAIXARLANC MN_ALTERARLANC MN_INCLUIRLANC MN_EXCLUIRLANC MN_CANCELARLANC MN_ESTORNARLANC";

// Statements built in the statement buffer come back from it with a line
// break at the end; the runner, the log and the script keep it.
const std::string kFimLinha = "\r\n";

std::string Buffer(const std::string& sql) { return sql + kFimLinha; }

// A text column as a literal (NULL gives '').
std::string Texto(const db::Cursor& c, std::string_view coluna) { return support::Literal(c.texto(coluna)); }

// A plain decimal number: optional sign, digits, optional decimals.
bool NumeroSimples(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digitos = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digitos;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digitos;
  }
  return digitos > 0 && i == s.size();
}

// A numeric column written as a number; NULL gives NULL, and a value that is
// not a plain number is written as a quoted literal instead of being spliced
// into the statement.
std::string Numero(const db::Cursor& c, std::string_view coluna) {
  if (c.nulo(coluna)) return "NULL";
  std::string t = c.texto(coluna);
  return NumeroSimples(t) ? t : support::Literal(t);
}

// Column name usable in a statement as it stands.
bool IdentificadorSimples(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char ch : s) {
    bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '$';
    if (!ok) return false;
  }
  return true;
}

// The first `n` characters of a text: bytes of Windows-1252, or, on a UTF8
// connection, whole UTF-8 characters (a character is never cut in two).
std::string PrimeirosCaracteres(const std::string& texto, size_t n, bool utf8) {
  if (!utf8) return texto.substr(0, n);
  size_t pos = 0;
  for (size_t i = 0; i < n && pos < texto.size(); ++i) support::LeUtf8(texto, pos);
  return texto.substr(0, pos);
}

// Legacy parameter table of a parameter name ("" when none).
std::string TabelaLegada(const std::string& parametro) {
  if (parametro.find("T_") != std::string::npos) return "TPARAM";
  if (parametro.find("G_") != std::string::npos) return "GPARAM";
  if (parametro.find("F_") != std::string::npos) return "FPARAM";
  if (parametro.find("H_") != std::string::npos) return "HPARAM";
  return "";
}

const char* const kInsereParametro =
    "INSERT INTO GPARAMETROS (CODEMPRESA, PARAMETRO,\r\n"
    "MENUPAI, ORDEM, PARVALOR, PARDESCRICAO,PARTIPO,\r\n"
    "PARLISTA, PAROPCOES, PARTABELAPESQ, PARCAMPOS, PARCAMPORET,\r\n"
    "PARCAMPODISPLAY, PARCAMPOWHERE, PARHELP)\r\n"
    "VALUES (:CODEMPRESA,:PARAMETRO,\r\n"
    ":MENUPAI, :ORDEM, :PARVALOR, :PARDESCRICAO, :PARTIPO, :PARLISTA,\r\n"
    ":PAROPCOES, :PARTABELAPESQ, :PARCAMPOS, :PARCAMPORET,\r\n"
    ":PARCAMPODISPLAY, :PARCAMPOWHERE, :PARHELP)\r\n";

const char* const kAtualizaParametro =
    "UPDATE GPARAMETROS\r\n"
    "SET PARDESCRICAO = :PARDESCRICAO\r\n"
    ",PARTIPO = :PARTIPO\r\n"
    ",PARLISTA = :PARLISTA\r\n"
    ",PAROPCOES = :PAROPCOES\r\n"
    ",ORDEM = :ORDEM\r\n"
    ",MENUPAI = :MENUPAI \r\n"
    ",PARHELP = :PARHELP \r\n"
    "WHERE PARAMETRO =:PARAMETRO\r\n"
    " AND CODEMPRESA = :CODEMPRESA\r\n";

// Binds the parameter columns that the insert takes from the reference row
// as they are (everything but CODEMPRESA, PARAMETRO and PARVALOR).
void DefineColunasParametro(db::Consulta& q, const db::Cursor& ref) {
  for (const char* col : {"MENUPAI", "ORDEM", "PARDESCRICAO", "PARTIPO", "PARLISTA", "PAROPCOES", "PARTABELAPESQ",
                          "PARCAMPOS", "PARCAMPORET", "PARCAMPODISPLAY", "PARCAMPOWHERE"})
    q.define(col, ref.texto(col));
  q.define("PARHELP", db::Memo{ref.texto("PARHELP")});
}

// Owner of a system message as it goes into the target: a NULL owner stays
// NULL, so the row stays system-owned and the next refresh replaces it (an
// empty owner would mark it as the customer's and block its code for good).
db::Valor Proprietario(const db::Cursor& c) {
  if (c.nulo("PROPRIETARIO")) return std::monostate{};
  return c.texto("PROPRIETARIO");
}
std::string ProprietarioSQL(const db::Cursor& c) {
  return c.nulo("PROPRIETARIO") ? std::string("NULL") : Texto(c, "PROPRIETARIO");
}

// Savepoint that makes the refresh of the generic messages one unit inside
// the target's work transaction.
constexpr const char* kSavepointMensagens = "ZYL_GMSG";

}  // namespace

bool DadosReferencia::Executa(const std::string& sql, const std::string& linhaErro, Falha forma) {
  if (s_.ExecutaSQL(sql, "A")) return true;
  if (forma != Falha::SoComando) s_.AddLog(linhaErro);
  if (forma != Falha::Curta) s_.AddLog(">>>>>SQL Executado: " + sql);
  s_.AddLog("*****Erro: " + s_.VErro_SQL);
  return false;
}

// ---------------------------------------------------------------------------
// Report dictionary

void DadosReferencia::AtualizaRBTable() {
  Executa("DELETE FROM RB_TABLE WHERE TABLE_NAME NOT LIKE 'VIEW_%' AND (OWNER IS NULL OR OWNER = 'S')",
          "Erro Excluindo Registros RB_TABLE ", Falha::Curta);

  db::Consulta ref(s_.Database1, "SELECT * FROM RB_TABLE");
  db::Cursor c = ref.abre();
  while (c.proxima()) {
    std::string sql = Buffer("INSERT INTO RB_TABLE (TABLE_NAME,TABLE_ALIAS) VALUES (" + Texto(c, "TABLE_NAME") + "," +
                             Texto(c, "TABLE_ALIAS") + ")");
    Executa(sql, "Erro Inserindo Registro RB_TABLE ");
  }
}

void DadosReferencia::AtualizaRBField() {
  const std::string tabelasCompl = kTabelasCompl;
  Executa("DELETE FROM RB_FIELD WHERE TABLE_NAME NOT IN (" + tabelasCompl +
              ") AND TABLE_NAME NOT LIKE 'VIEW_%' AND (OWNER IS NULL OR OWNER = 'S')",
          "Erro Excluindo Campos RB_FIELD", Falha::Curta);

  int total = 0;
  {
    db::Consulta conta(s_.Database1, "SELECT Count(*) as Total FROM RB_FIELD WHERE TABLE_NAME NOT IN (" + tabelasCompl +
                                         ") AND TABLE_NAME NOT LIKE 'VIEW_%'");
    db::Cursor c = conta.abre();
    if (c.proxima()) total = static_cast<int>(c.inteiro("TOTAL"));
  }
  s_.BarraItens(total, 0);

  db::Consulta ref(s_.Database1, "SELECT * FROM RB_FIELD WHERE TABLE_NAME NOT IN (" + tabelasCompl + ")");
  db::Cursor c = ref.abre();
  int posicao = 0;
  while (c.proxima()) {
    std::string sql = "INSERT INTO RB_FIELD "
                      "(TABLE_NAME,FIELD_NAME,FIELD_ALIAS,DATATYPE,SELECTABLE,SEARCHABLE,SORTABLE,AUTOSEARCH,MANDATORY)"
                      " VALUES (";
    bool primeira = true;
    for (const char* col : {"TABLE_NAME", "FIELD_NAME", "FIELD_ALIAS", "DATATYPE", "SELECTABLE", "SEARCHABLE",
                            "SORTABLE", "AUTOSEARCH", "MANDATORY"}) {
      if (!primeira) sql += ",";
      primeira = false;
      sql += Texto(c, col);
    }
    sql += ")";
    Executa(Buffer(sql), "Erro Inserindo Registro na tabela RB_FIELD ");
    s_.PosicaoItens(++posicao);
    s_.ProcessaMensagens();
  }
}

void DadosReferencia::InsereRBField(const std::string& Tabela, const std::string& Campo, const std::string& Alias,
                                    const std::string& TipoDado) {
  std::string sql =
      "INSERT INTO RB_FIELD "
      "(TABLE_NAME,FIELD_NAME,FIELD_ALIAS,DATATYPE,SELECTABLE,SEARCHABLE,SORTABLE,AUTOSEARCH,MANDATORY) VALUES (" +
      support::Literal(Tabela) + "," + support::Literal(Campo) + "," + support::Literal(Alias) + "," +
      support::Literal(TipoDado) + ",'T','T','T','T','F')";
  Executa(sql, "Erro Inserindo Registro na tabela RB_FIELD ");
}

// ---------------------------------------------------------------------------
// Access options and grants

void DadosReferencia::AtualizaOpcoesAcesso() {
  s_.AddLog("Excluindo Opções de Acesso...");
  Executa(Buffer("DELETE FROM GOPCOESACESSO WHERE (PROPRIETARIO <> 'U' OR PROPRIETARIO IS NULL)"),
          "Erro Excluindo Registros GOPCOESACESSO", Falha::Curta);
  s_.AddLog("Recriando Opções de Acesso...");

  const std::string lancamentos = kOpcoesLancamento;
  const bool semVersao = s_.VVersaoAnterior.empty();
  std::optional<db::Consulta> perfis;  // prepared at the first grant

  db::Consulta ref(s_.Database1, "SELECT * FROM GOPCOESACESSO WHERE (PROPRIETARIO <> 'U' OR PROPRIETARIO IS NULL)");
  db::Cursor c = ref.abre();
  while (c.proxima()) {
    std::string sql = "INSERT INTO GOPCOESACESSO (SISTEMA,CODOPCAO,CODPAI,DESCRICAO,CODIGO,PROPRIETARIO) VALUES (" +
                      Texto(c, "SISTEMA") + "," + Texto(c, "CODOPCAO") + "," + Texto(c, "CODPAI") + "," +
                      Texto(c, "DESCRICAO") + "," + Numero(c, "CODIGO") + ",'P')";
    Executa(sql, "Erro Inserindo Registro GOPCOESACESSO", Falha::Curta);
    if (semVersao) {
      std::string opcao = c.texto("CODOPCAO");
      if (!opcao.empty() && lancamentos.find(opcao) != std::string::npos) {
        if (!perfis) perfis.emplace(s_.Database2, "select * from GPERFIL where SISTEMA = ?");
        ConcedePerfis(c, *perfis);
      }
    }
  }
}

void DadosReferencia::ConcedePerfis(const db::Cursor& opcao, db::Consulta& perfis) {
  const std::string sistema = opcao.texto("SISTEMA");
  const std::string codOpcao = opcao.texto("CODOPCAO");
  perfis.define(0, sistema);
  db::Cursor p = perfis.abre();
  while (p.proxima()) {
    const std::string perfil = p.texto("CODPERFIL");
    // With a connection character set the texts arrive as UTF-8; the check
    // value is taken from the same characters either way.
    int32_t controle = ValorControle(perfil + codOpcao + sistema, s_.Database2.charsetId() == 4);
    std::string sql = "INSERT INTO GPERFILACESSO (SISTEMA,CODPERFIL,CODOPCAO,CONTROLE) VALUES (" +
                      support::Literal(sistema) + "," + support::Literal(perfil) + "," + support::Literal(codOpcao) +
                      "," + std::to_string(controle) + ")";
    Executa(sql, "", Falha::SoComando);
  }
}

int32_t ValorControle(const std::string& Texto, bool utf8) {
  const std::u16string u = utf8 ? support::Utf8ParaUtf16(Texto) : support::Cp1252ParaUtf16(Texto);
  if (u.size() < 2 || u[1] == 0) return 0;
  uint32_t soma = 0;  // 32-bit sum, wrapping
  for (char16_t c : u) soma += static_cast<uint32_t>(c);
  const auto produto = static_cast<int32_t>(static_cast<uint32_t>(u[0]) * soma);  // low 32 bits, signed
  // Rounded to nearest, ties to even (default rounding mode).
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(produto) / static_cast<double>(u[1])));
}

// ---------------------------------------------------------------------------
// Print actions, point-of-sale actions, document models

void DadosReferencia::AtualizaAcoesImpressao() {
  Executa("DELETE FROM GACOESIMP WHERE (GACOESIMP.MOVIMENTO = 'F' or GACOESIMP.MOVIMENTO IS NULL) and  "
          "GACOESIMP.CODACAO NOT IN (SELECT R.CODACAO FROM GACOESREL R WHERE R.CODACAO=GACOESIMP.CODACAO)",
          "Erro Excluindo Registros GACOESIMP", Falha::Curta);

  db::Consulta relatorios(s_.Database2, "select CODACAO from GACOESREL where CODACAO=?");
  db::Consulta ref(s_.Database1, "SELECT * FROM GACOESIMP WHERE MOVIMENTO = 'F' or MOVIMENTO IS NULL");
  db::Cursor c = ref.abre();
  while (c.proxima()) {
    relatorios.define(0, c.texto("CODACAO"));
    if (!relatorios.vazia()) continue;  // linked to a report: its row was kept
    std::string sql = "INSERT INTO GACOESIMP (CODEMPRESA,CODACAO,DESCRICAO,SISTEMA) VALUES (" +
                      Numero(c, "CODEMPRESA") + "," + Texto(c, "CODACAO") + "," + Texto(c, "DESCRICAO") + "," +
                      Texto(c, "SISTEMA") + ")";
    Executa(sql, "Erro Inserindo Registro GACOESIMP", Falha::Curta);
  }
}

void DadosReferencia::AtualizaAcoesPDV() {
  Executa("DELETE FROM TPDVACOES WHERE NOT EXISTS (SELECT T.* FROM TPDVTECLAS T WHERE T.CODACAO=TPDVACOES.CODACAO)",
          "Erro Excluindo Registros TPDVACOES", Falha::Curta);

  db::Consulta existe(s_.Database2, "select CODACAO from TPDVACOES where CODACAO = ?");
  db::Consulta ref(s_.Database1, "SELECT * FROM TPDVACOES");
  db::Cursor c = ref.abre();
  while (c.proxima()) {
    existe.define(0, c.texto("CODACAO"));
    if (!existe.vazia()) {
      // Kept because a key is bound to it: only the default key is refreshed.
      std::string sql = "UPDATE TPDVACOES set TECLA_DEF = " + Texto(c, "TECLA_DEF") +
                        ",NOMETECLA_DEF=" + Texto(c, "NOMETECLA_DEF") + " where CODACAO = " + Texto(c, "CODACAO");
      Executa(sql, "", Falha::SoComando);
    } else {
      std::string sql = "INSERT INTO TPDVACOES (CODACAO,DESCRICAO,TECLA_DEF,NOMETECLA_DEF) VALUES (" +
                        Texto(c, "CODACAO") + "," + Texto(c, "DESCRICAO") + "," + Texto(c, "TECLA_DEF") + "," +
                        Texto(c, "NOMETECLA_DEF") + ")";
      Executa(sql, "", Falha::SoComando);
    }
  }
}

void DadosReferencia::AtualizaModelosDocumento() {
  Executa("DELETE FROM TMODELODOC", "Erro Excluindo Registros TMODELODOC ", Falha::Curta);

  db::Consulta ref(s_.Database1, "SELECT * FROM TMODELODOC");
  db::Cursor c = ref.abre();
  while (c.proxima()) {
    std::string sql =
        Buffer("INSERT INTO TMODELODOC (CODMOD,DESCRICAO) VALUES (" + Texto(c, "CODMOD") + "," + Texto(c, "DESCRICAO") + ")");
    Executa(sql, "Erro Inserindo Registro TMODELODOC ");
  }
}

// ---------------------------------------------------------------------------
// Parameters

void DadosReferencia::AtualizaParametros() {
  db::Consulta ref(s_.Database1,
                   "SELECT * FROM GPARAMETROS\r\n"
                   "WHERE (ORDEM <> '' AND ORDEM IS NOT NULL)\r\n"
                   "ORDER BY PARAMETRO\r\n");
  const int total = s_.ContaRegistros(ref);
  s_.BarraItens(total, 0);
  s_.MostraStatus("Verificando Origem dos Parâmetros...");
  if (total == 0) {
    s_.AddLog("Parametros não poderam ser atualizados, tabela de origem não possui");
    s_.AddLog("Parametros configurados!");
    return;
  }

  db::Consulta existe(s_.Database2,
                      "SELECT * FROM GPARAMETROS\r\n"
                      "WHERE PARAMETRO = :PARAMETRO\r\n"
                      "AND CODEMPRESA = :CODEMPRESA\r\n");
  db::Consulta insere(s_.Database2, kInsereParametro);
  db::Consulta atualiza(s_.Database2, kAtualizaParametro);
  // Legacy values by "table.column"; nullopt when the look-up failed. The
  // legacy tables are not written here, so one look-up serves every company.
  std::unordered_map<std::string, std::optional<std::string>> legados;

  auto valorLegado = [&](const std::string& tabela, const std::string& coluna) -> std::optional<std::string> {
    auto [it, primeira] = legados.try_emplace(tabela + "." + coluna);
    if (primeira) {
      try {
        db::Consulta q(s_.Database2, "SELECT " + coluna + " AS VALOR FROM " + tabela);
        db::Cursor c = q.abre();
        it->second = c.proxima() ? c.texto("VALOR") : std::string();
      } catch (const db::Erro&) {
        it->second = std::nullopt;  // column or table missing
      }
    }
    return it->second;
  };

  db::Consulta empresas(s_.Database2, "SELECT * FROM GEMPRESA");
  db::Cursor emp = empresas.abre();
  while (emp.proxima()) {
    const int64_t codEmpresa = emp.inteiro("CODEMPRESA");
    db::Cursor c = ref.abre();
    while (c.proxima()) {
      const std::string parametro = c.texto("PARAMETRO");

      existe.define("PARAMETRO", parametro);
      existe.define("CODEMPRESA", codEmpresa);
      db::Cursor atual = existe.abre();
      const bool novo = !atual.proxima();
      // An existing row that already holds the reference's texts is not
      // written again: the update would change nothing but cost a write (and
      // a new help blob) per company and parameter on every run.
      bool igual = !novo;
      if (!novo) {
        for (const char* col : {"PARDESCRICAO", "PARTIPO", "PARLISTA", "PAROPCOES", "ORDEM", "MENUPAI", "PARHELP"})
          igual = igual && !atual.nulo(col) && atual.texto(col) == c.texto(col);
      }
      atual.fecha();

      const std::string tabela = TabelaLegada(parametro);
      if (novo) {
        // The customer's value from the legacy table of the parameter's area
        // (a column named after the parameter without its prefix); the
        // reference value when there is none or it cannot be read.
        std::string valor = c.texto("PARVALOR");
        if (!tabela.empty() && c.texto("PAROPCOES") != "I") {
          std::string coluna = parametro.size() > 2 ? support::Trim(parametro.substr(2, 50)) : std::string();
          if (IdentificadorSimples(coluna)) {
            if (auto v = valorLegado(tabela, coluna)) valor = *v;
          }
        }
        s_.MostraStatus("Criando novo Parâmetro...");
        s_.PosicaoItens(s_.ProgressBar1.posicao + 1);
        try {
          insere.limpaParametros();
          DefineColunasParametro(insere, c);
          insere.define("CODEMPRESA", codEmpresa);
          insere.define("PARAMETRO", parametro);
          insere.define("PARVALOR", PrimeirosCaracteres(valor, 250, s_.Database2.charsetId() == 4));
          insere.executa();
          s_.AddLog("NOVO Parâmetro-> " + parametro);
        } catch (const db::Erro& e) {
          s_.AddLog("*****Erro: criando Parâmetro-> " + parametro + " Erro: " + e.what());
        }
        if (tabela == "GPARAM" && parametro == "G_CONFIG") {
          s_.Database2.executa(
              "UPDATE GPARAMETROS P SET P.PARMEMO=(SELECT G.CONFIG FROM GPARAM G WHERE G.CODEMPRESA=P.CODEMPRESA)  "
              "WHERE P.CODEMPRESA=" +
              std::to_string(codEmpresa) + " and P.PARAMETRO='G_CONFIG'");
        }
      } else {
        s_.MostraStatus("Atualizando Tabela de Parâmetros...");
        s_.PosicaoItens(s_.ProgressBar1.posicao + 1);
        if (!igual) {
          try {
            atualiza.limpaParametros();
            for (const char* col : {"PARDESCRICAO", "PARTIPO", "PARLISTA", "PAROPCOES", "ORDEM", "MENUPAI"})
              atualiza.define(col, c.texto(col));
            atualiza.define("PARHELP", db::Memo{c.texto("PARHELP")});
            atualiza.define("PARAMETRO", parametro);
            atualiza.define("CODEMPRESA", codEmpresa);
            atualiza.executa();
          } catch (const db::Erro& e) {
            s_.AddLog("*****Erro: Atualizando Parâmetro: " + parametro + " Erro: " + e.what());
          }
        }
      }
      s_.ProcessaMensagens();
    }
  }
}

void DadosReferencia::InsereParametros() {
  if (s_.VAtualizando) return;
  db::Consulta insere(s_.Database2, kInsereParametro);
  db::Consulta ref(s_.Database1, "SELECT * FROM GPARAMETROS WHERE CODEMPRESA=1 AND ORDEM <> ''");
  db::Cursor c = ref.abre();
  while (c.proxima()) {
    insere.limpaParametros();
    DefineColunasParametro(insere, c);
    insere.define("CODEMPRESA", c.inteiro("CODEMPRESA"));
    insere.define("PARAMETRO", c.texto("PARAMETRO"));
    insere.define("PARVALOR", std::string());
    insere.executa();
  }
}

// ---------------------------------------------------------------------------
// Generic messages

void DadosReferencia::CopiaMensagensGenericas() {
  if (s_.VAtualizando) return;
  db::Consulta insere(s_.Database2,
                      "INSERT INTO GMSG (CODMSG, PROBLEMA, SOLUCAO, TIPOMSG, PROPRIETARIO)\r\n"
                      "VALUES (:CODMSG, :PROBLEMA, :SOLUCAO, :TIPOMSG, :PROPRIETARIO)\r\n");
  db::Consulta ref(s_.Database1, "SELECT * FROM GMSG where PROPRIETARIO = 'S' or PROPRIETARIO IS NULL");
  db::Cursor c = ref.abre();
  while (c.proxima()) {
    insere.define("CODMSG", c.inteiro("CODMSG"));
    for (const char* col : {"PROBLEMA", "SOLUCAO", "TIPOMSG"}) insere.define(col, c.texto(col));
    insere.define("PROPRIETARIO", Proprietario(c));
    insere.executa();
  }
}

void DadosReferencia::AtualizaMensagensGenericas() {
  const std::string savepoint = kSavepointMensagens;
  try {
    db::Consulta ref(s_.Database1, "SELECT * FROM GMSG where (PROPRIETARIO = 'S' OR PROPRIETARIO IS NULL)");
    const int total = s_.ContaRegistros(ref);
    s_.BarraItens(total, 0);
    s_.MostraStatus("Verificando Origem das Mensagens Genéricas...");
    if (total == 0) {
      s_.AddLog("Mensagens Genéricas não poderam ser atualizadas, tabela de origem não possui informações.");
      return;
    }

    // The delete and the inserts stand or fall together: on a failure the
    // target keeps its old system messages, and the work done before this
    // refresh stays pending in the transaction. The savepoint needs the
    // shared work transaction; a connection that commits every statement
    // commits the refresh as a whole at its end.
    struct Unidade {
      db::Conexao& cx;
      db::PoliticaCommit politica = cx.politica();
      explicit Unidade(db::Conexao& c) : cx(c) { cx.definePolitica(db::PoliticaCommit::Trabalho); }
      ~Unidade() {
        cx.definePolitica(politica);
        if (politica == db::PoliticaCommit::PorComando) {
          try {
            cx.commit();
          } catch (const db::Erro&) {
            // Left to the next commit point, which reports it.
          }
        }
      }
    } unidade(s_.Database2);
    s_.Database2.executa("SAVEPOINT " + savepoint);
    try {
      s_.Database2.executa("DELETE FROM GMSG where PROPRIETARIO = 'S' or PROPRIETARIO IS NULL");
      db::Cursor c = ref.abre();
      while (c.proxima()) {
        s_.Database2.executa(" INSERT INTO GMSG (CODMSG, PROBLEMA, SOLUCAO, TIPOMSG, PROPRIETARIO)  VALUES (" +
                             Texto(c, "CODMSG") + ", " + Texto(c, "PROBLEMA") + "," + Texto(c, "SOLUCAO") + ", " +
                             Texto(c, "TIPOMSG") + ", " + ProprietarioSQL(c) + ")");
      }
    } catch (...) {
      try {
        s_.Database2.executa("ROLLBACK TO SAVEPOINT " + savepoint);
        s_.Database2.executa("RELEASE SAVEPOINT " + savepoint + " ONLY");
      } catch (const db::Erro&) {
        // The failure being reported below is the one that matters.
      }
      throw;
    }
    s_.Database2.executa("RELEASE SAVEPOINT " + savepoint + " ONLY");
  } catch (const std::exception& e) {
    s_.AddLog(std::string("Erro ao atualizar Mensagens Genéricas -> ") + e.what());
  }
}

}  // namespace zyl::refdata
