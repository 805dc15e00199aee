// Wall time of the synchronisation pipeline against large databases made by
// gera_esquema (see bench/README.md).
//
//   bench_sincronizar [--dir WORKDIR] [--parte estrutura|referencia|tudo]
//
// Schema steps 1 to 7, for each kind of target (just created, a file copy of
// the reference, the reference minus 5% of every kind of object), beside the
// time `isql-fb -x` takes to extract the metadata of the reference and of the
// target. Reference data steps 8 to 15, AtualizaParametros and
// AtualizaMensagensGenericas against a target with the application tables but
// no reference rows and against a copy of the reference, each beside its
// floor: the time the engine needs to insert the same number of rows into an
// empty table of the same shape with one prepared statement in one
// transaction.
//
// Each kind of target runs in a child process of its own, so that its peak
// memory is its own.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "comum.h"
#include "db/fb.h"
#include "gerador.h"
#include "refdata/referencia.h"
#include "run/servicos.h"
#include "schema/estrutura.h"
#include "schema/relatorio.h"

using namespace zyl;
using namespace zyl::bench;

namespace {

// Paths of the four databases that gera_esquema leaves in the work directory. The parent checks
// that they exist; the children copy them.
struct Arquivos {
  std::string dir;
  std::string referencia() const { return dir + "/referencia.fdb"; }
  std::string falta5() const { return dir + "/falta5.fdb"; }
  std::string vazia() const { return dir + "/vazia.fdb"; }
  std::string aplicacao() const { return dir + "/aplicacao.fdb"; }
};

// A result line of a child: "R", key and value separated by tabs.
void Resultado(const std::string& chave, const std::string& valor) {
  // Flushed after every line, so the parent reading through popen gets each result as soon as it
  // is written, and keeps those written before a later crash of the child.
  std::printf("R\t%s\t%s\n", chave.c_str(), valor.c_str());
  std::fflush(stdout);
}

// Counts the log lines that contain the fragment anywhere, so a line with it twice counts once.
int ContaLinhas(const std::vector<std::string>& log, const char* trecho) {
  int n = 0;
  for (const auto& l : log)
    if (l.find(trecho) != std::string::npos) ++n;
  return n;
}

// Database1 is the reference and Database2 the target. The log file goes beside the target, so
// each child writes its own.
void AbreServicos(run::Servicos& s, const std::string& ref, const std::string& alvo) {
  s.Database1.parametros().database = ref;
  s.Database2.parametros().database = alvo;
  s.eLogFilename = alvo + ".log";
  s.Database1.abre();
  s.Database2.abre();
}

// A front end that shows nothing and samples the C heap now and then (the
// steps let pending messages run after every object).
class TelaMedidora : public run::Tela {
 public:
  // Samples on every 64th call only (the counter masked with 63 is zero at 64, 128, …), which
  // keeps the heap reading off most calls.
  void processaMensagens() override {
    if ((++chamadas_ & 63) == 0) amostra();
  }
  // Keeps the largest heap reading seen. The callers also sample after each step, so a short run
  // with fewer than 64 calls still has a peak.
  void amostra() {
    long kb = HeapKb();
    if (kb > picoKb_) picoKb_ = kb;
  }
  long picoKb() const { return picoKb_; }

 private:
  unsigned chamadas_ = 0;
  long picoKb_ = 0;
};

// Any policy other than Trabalho is printed as PorComando.
const char* Politica(const db::Conexao& cx) {
  return cx.politica() == db::PoliticaCommit::Trabalho ? "Trabalho" : "PorComando";
}

// ---------------------------------------------------------------------------
// Steps 1 to 7 for one kind of target (child process).

const char* const kPassosEstrutura[] = {"1 domínios", "2 tabelas", "3 índices", "4 ch.externas",
                                        "5 geradores", "6 funções", "7 visões"};

// Child for one schema target. Every key it prints through Resultado is read back by
// RelatorioEstrutura, so a renamed key shows as "?" in the table. The working copy is removed at
// the end, so the template files are never changed.
int UmEstrutura(const Arquivos& a, const std::string& tipo) {
  // tipo "vazio" copies the empty database, "identico" the reference, and any other value the
  // 5%-short one.
  std::string modelo = tipo == "vazio" ? a.vazia() : tipo == "identico" ? a.referencia() : a.falta5();
  std::string alvo = a.dir + "/alvo-" + tipo + ".fdb";
  CopiaArquivo(modelo, alvo);
  Resultado("fw", ForcedWritesLigado(alvo) ? "on" : "off");

  // The isql extraction times are taken before the services open either database, so the two
  // measurements do not overlap.
  double isqlRef = TempoExtracao(a.referencia());
  double isqlAlvo = TempoExtracao(alvo);
  Resultado("isql", Fixo(isqlRef + isqlAlvo, 3) + " " + Fixo(isqlRef, 3) + " " + Fixo(isqlAlvo, 3));

  TelaMedidora tela;
  run::Servicos s(tela);
  AbreServicos(s, a.referencia(), alvo);
  Resultado("politica", Politica(s.Database2));
  Resultado("memoria_inicio", std::to_string(MemoriaAtualKb()));
  Resultado("heap_inicio", std::to_string(HeapKb()));
  schema::Estrutura e(s);
  s.BarraPassos(13, 0);
  // Steps 1 to 7 in pipeline order. Each step works on what the earlier ones left in the target,
  // so the per-step times hold only for this order.
  std::vector<std::function<void()>> passos = {
      [&] { e.AtualizaDominios(); },       [&] { e.AtualizaTabelas(); }, [&] { e.AtualizaIndices(); },
      [&] { e.AtualizaChavesExternas(); }, [&] { e.AtualizaGeradores(); }, [&] { e.AtualizaFuncoes(); },
      [&] { e.AtualizaVisoes(); }};
  double total = 0;
  // A step that throws is still timed and its error recorded, and the later steps still run.
  // Newlines become spaces because the parent splits the child's output by line.
  for (size_t i = 0; i < passos.size(); ++i) {
    Cronometro c;
    std::string erro;
    try {
      passos[i]();
    } catch (const std::exception& ex) {
      erro = ex.what();
    }
    double t = c.segundos();
    tela.amostra();
    total += t;
    Resultado("passo" + std::to_string(i + 1), Fixo(t, 3));
    if (!erro.empty()) {
      for (auto& ch : erro)
        if (ch == '\n') ch = ' ';
      Resultado("erro" + std::to_string(i + 1), erro);
    }
  }
  Resultado("total", Fixo(total, 3));
  // The report of differences that closes AtualizaEstrutura.
  {
    // The report is timed apart from steps 1 to 7. If it throws, the line count shown is 0, from
    // the empty vector.
    Cronometro cr;
    std::vector<std::string> linhas;
    try {
      linhas = schema::RelatorioDiferencas(s);
    } catch (const std::exception& ex) {
      std::string erro = ex.what();
      for (auto& ch : erro)
        if (ch == '\n') ch = ' ';
      Resultado("erro_relatorio", erro);
    }
    Resultado("relatorio", Fixo(cr.segundos(), 3));
    Resultado("relatorio_linhas", std::to_string(linhas.size()));
  }
  // Closing both connections is timed on its own and printed as "fecha", so it is kept out of the
  // step times.
  Cronometro cf;
  s.Database1.fecha();
  s.Database2.fecha();
  Resultado("fecha", Fixo(cf.segundos(), 3));
  Resultado("falhas", std::to_string(s.vErrorsCount));
  // Counts log lines that contain "  Criando ", with the two leading spaces, and reports them as
  // the DDL column.
  Resultado("ddl", std::to_string(ContaLinhas(s.MemoLog, "  Criando ")));
  Resultado("memoria_fim", std::to_string(MemoriaAtualKb()));
  Resultado("pico", std::to_string(PicoMemoriaKb()));
  Resultado("heap_pico", std::to_string(tela.picoKb()));
  // Failing to write the log file does not cost the results already printed.
  try {
    s.GravaLog();
  } catch (const std::exception&) {
  }
  // The target's catalogue is counted after the pipeline and before the copy is removed.
  Resultado("catalogo", Resumo(ContaCatalogo(alvo)));
  RemoveArquivo(alvo);
  return 0;
}

// ---------------------------------------------------------------------------
// Steps 8 to 15 and the two refreshes of the post-update fix-ups for one kind
// of target (child process), with their floors.

const char* kComplementos =
    "'TPRODCOMPL','FOBJETOSCOMPL','FCFOCOMPL','TLOTECOMPL','TMOVCOMPL','TMOVITENSCOMPL','TCNTCOMPL',"
    "'TVENDEDORCOMPL','TTRANSPCOMPL'";

// Fifteen columns, matched by Marcas(15) and the 15-letter type string "ITTTTTTTTTTTTTM":
// CODEMPRESA is read as an integer, PARHELP as a text blob.
const char* kColunasParametro =
    "CODEMPRESA, PARAMETRO, MENUPAI, ORDEM, PARVALOR, PARDESCRICAO, PARTIPO, PARLISTA, PAROPCOES, "
    "PARTABELAPESQ, PARCAMPOS, PARCAMPORET, PARCAMPODISPLAY, PARCAMPOWHERE, PARHELP";

// The rows a step writes, read from the reference, and how to insert them.
struct Piso {
  std::string select;  // on the reference
  std::string insert;  // with '?' markers, one per column of the select
  std::string tipos;   // per column: 'T' text, 'I' integer, 'M' text blob
  int vezes = 1;       // passes over the rows (the first column is then made unique per pass)
};

// Builds comma-separated markers: n = 3 gives "?, ?, ?"; n = 0 gives an empty string.
std::string Marcas(size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += i ? ", ?" : "?";
  return r;
}

// A step of the reference-data phase: its display name, the DadosReferencia method that runs it,
// and the builder of its floor. The parent finds each step's results by the name.
struct PassoDados {
  const char* nome;
  void (refdata::DadosReferencia::*operacao)();
  std::function<Piso(bool cheio, int empresas)> piso;  // empty select: the step writes nothing
};

// The child runs the steps in this order and the parent prints them in the same order, matching
// results by the name. Names starting with a digit count toward the steps 8 to 15 subtotal.
std::vector<PassoDados> PassosDados() {
  auto parametros = [](const std::string& where, int vezes) {
    return Piso{std::string("SELECT ") + kColunasParametro + " FROM GPARAMETROS WHERE " + where,
                std::string("INSERT INTO GPARAMETROS (") + kColunasParametro + ") VALUES (" + Marcas(15) + ")",
                "ITTTTTTTTTTTTTM", vezes};
  };
  // Shared by steps 14 and AtualizaMensagensGenericas: the message rows with owner 'S' or no
  // owner, five columns with CODMSG as an integer.
  Piso mensagens{"SELECT CODMSG, PROBLEMA, SOLUCAO, TIPOMSG, PROPRIETARIO FROM GMSG WHERE PROPRIETARIO = 'S' OR "
                 "PROPRIETARIO IS NULL",
                 "INSERT INTO GMSG (CODMSG, PROBLEMA, SOLUCAO, TIPOMSG, PROPRIETARIO) VALUES (?, ?, ?, ?, ?)", "ITTTT"};
  using R = refdata::DadosReferencia;
  return {
      {"8  AtualizaRBTable", &R::AtualizaRBTable,
       [](bool, int) {
         return Piso{"SELECT TABLE_NAME, TABLE_ALIAS FROM RB_TABLE",
                     "INSERT INTO RB_TABLE (TABLE_NAME, TABLE_ALIAS) VALUES (?, ?)", "TT"};
       }},
      {"9  AtualizaRBField", &R::AtualizaRBField,
       [](bool, int) {
         return Piso{std::string("SELECT TABLE_NAME, FIELD_NAME, FIELD_ALIAS, DATATYPE, SELECTABLE, SEARCHABLE, "
                                 "SORTABLE, AUTOSEARCH, MANDATORY FROM RB_FIELD WHERE TABLE_NAME NOT IN (") +
                         kComplementos + ")",
                     "INSERT INTO RB_FIELD (TABLE_NAME, FIELD_NAME, FIELD_ALIAS, DATATYPE, SELECTABLE, SEARCHABLE, "
                     "SORTABLE, AUTOSEARCH, MANDATORY) VALUES (" +
                         Marcas(9) + ")",
                     "TTTTTTTTT"};
       }},
      {"10 AtualizaOpcoesAcesso", &R::AtualizaOpcoesAcesso,
       [](bool, int) {
         // The sixth column is the constant 'P', so every floor row is inserted with that owner.
         // CODIGO is the only integer column (type string TTTTIT).
         return Piso{"SELECT SISTEMA, CODOPCAO, CODPAI, DESCRICAO, CODIGO, 'P' FROM GOPCOESACESSO WHERE "
                     "(PROPRIETARIO <> 'U' OR PROPRIETARIO IS NULL)",
                     "INSERT INTO GOPCOESACESSO (SISTEMA, CODOPCAO, CODPAI, DESCRICAO, CODIGO, PROPRIETARIO) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     "TTTTIT"};
       }},
      {"11 AtualizaAcoesImpressao", &R::AtualizaAcoesImpressao,
       [](bool cheio, int) {
         // Actions linked to a report in the target are not inserted.
         return Piso{std::string("SELECT CODEMPRESA, CODACAO, DESCRICAO, SISTEMA FROM GACOESIMP WHERE (MOVIMENTO "
                                 "= 'F' OR MOVIMENTO IS NULL)") +
                         (cheio ? " AND CODACAO NOT IN (SELECT CODACAO FROM GACOESREL)" : ""),
                     "INSERT INTO GACOESIMP (CODEMPRESA, CODACAO, DESCRICAO, SISTEMA) VALUES (?, ?, ?, ?)", "ITTT"};
       }},
      {"12 AtualizaAcoesPDV", &R::AtualizaAcoesPDV,
       [](bool, int) {
         return Piso{"SELECT CODACAO, DESCRICAO, TECLA_DEF, NOMETECLA_DEF FROM TPDVACOES",
                     "INSERT INTO TPDVACOES (CODACAO, DESCRICAO, TECLA_DEF, NOMETECLA_DEF) VALUES (?, ?, ?, ?)",
                     "TTTT"};
       }},
      {"13 InsereParametros", &R::InsereParametros,
       [parametros](bool cheio, int) {
         // Does nothing during an update run (the full target stands for one).
         return cheio ? Piso{} : parametros("CODEMPRESA = 1 AND ORDEM <> ''", 1);
       }},
      {"14 CopiaMensagensGenericas", &R::CopiaMensagensGenericas,
       [mensagens](bool cheio, int) { return cheio ? Piso{} : mensagens; }},
      {"15 AtualizaModelosDocumento", &R::AtualizaModelosDocumento,
       [](bool, int) {
         return Piso{"SELECT CODMOD, DESCRICAO FROM TMODELODOC",
                     "INSERT INTO TMODELODOC (CODMOD, DESCRICAO) VALUES (?, ?)", "TT"};
       }},
      {"AtualizaParametros", &R::AtualizaParametros,
       [parametros](bool, int empresas) {
         // Every reference row (all companies) for every company of the target.
         return parametros("ORDEM <> '' AND ORDEM IS NOT NULL", empresas);
       }},
      {"AtualizaMensagensGenericas", &R::AtualizaMensagensGenericas, [mensagens](bool, int) { return mensagens; }},
  };
}

using Linha = std::vector<db::Valor>;

// Reads every row of the select from the reference. It reads as many columns as the type string
// has letters, and a null becomes std::monostate whatever its letter. The connection is opened and
// closed per call.
std::vector<Linha> LeLinhas(const std::string& base, const Piso& p) {
  db::ParametrosConexao par;
  par.database = base;
  db::Conexao cx(par);
  cx.abre();
  std::vector<Linha> linhas;
  {
    db::Consulta q(cx, p.select);
    db::Cursor c = q.abre();
    while (c.proxima()) {
      Linha l;
      for (size_t i = 0; i < p.tipos.size(); ++i) {
        int k = static_cast<int>(i);
        if (c.nulo(k))
          l.emplace_back(std::monostate{});
        else if (p.tipos[i] == 'I')
          l.emplace_back(c.inteiro(k));
        else if (p.tipos[i] == 'M')
          l.emplace_back(db::Memo{c.texto(k)});
        else
          l.emplace_back(c.texto(k));
      }
      linhas.push_back(std::move(l));
    }
  }
  cx.fecha();
  return linhas;
}

// Seconds to insert the rows into the empty table of a fresh copy of the
// application database: one prepared statement, one transaction, one commit.
double MedePiso(const std::string& modelo, const std::string& base, const Piso& p, const std::vector<Linha>& linhas) {
  // Every floor starts from a new copy of the application database, so earlier floors never fill
  // its table. The copy is removed after timing.
  CopiaArquivo(modelo, base);
  db::ParametrosConexao par;
  par.database = base;
  db::Conexao cx(par);
  cx.abre();
  cx.valorTexto("SELECT COUNT(*) FROM RDB$DATABASE");  // attachment warmed up outside the measure
  Cronometro c;
  db::Consulta q(cx, p.insert);
  for (int v = 0; v < p.vezes; ++v) {
    for (const auto& l : linhas) {
      for (size_t i = 0; i < l.size(); ++i) {
        // On later passes only the first value is shifted by 1000 per pass (company 1 becomes 1001
        // on the second pass), so the repeated rows get new keys. This needs that first column
        // read as a non-null integer, as std::get<int64_t> demands.
        if (i == 0 && v > 0)
          q.define(0, std::get<int64_t>(l[0]) + 1000 * v);
        else
          q.define(static_cast<int>(i), l[i]);
      }
      q.executa();
    }
  }
  cx.commit();
  double t = c.segundos();
  cx.fecha();
  RemoveArquivo(base);
  return t;
}

// Child for one reference-data target. "cheio" starts from a copy of the reference; any other tipo
// starts from the application database with no reference rows. After the steps, the floor of each
// step is measured with the same company count.
int UmDados(const Arquivos& a, const std::string& tipo) {
  const bool cheio = tipo == "cheio";
  std::string alvo = a.dir + "/alvo-dados-" + tipo + ".fdb";
  CopiaArquivo(cheio ? a.referencia() : a.aplicacao(), alvo);
  Resultado("fw", ForcedWritesLigado(alvo) ? "on" : "off");

  // Read from the target before the steps run. AtualizaParametros's floor repeats the parameter
  // rows once per company, so three companies give three passes.
  int empresas = 0;
  {
    TelaMedidora tela;
    run::Servicos s(tela);
    AbreServicos(s, a.referencia(), alvo);
    Resultado("politica", Politica(s.Database2));
    // The full target stands for a base of an update run (steps 13 and 14
    // skip); the empty one for the reference preparation, where they work.
    s.VAtualizando = cheio;
    s.VVersaoAnterior = cheio ? "05.12.03" : "";
    // Committed at once, so that the count's read does not stay open into the first timed step.
    empresas = static_cast<int>(std::stoll(s.Database2.valorTexto("SELECT COUNT(*) FROM GEMPRESA").value_or("0")));
    s.Database2.commit();
    schema::Estrutura e(s);
    auto& ref = e.referencia();
    // Each step's time includes a commit of the target. After a failure the commit is still tried,
    // and its own error is ignored, so the loop reaches every step.
    for (const auto& p : PassosDados()) {
      Cronometro c;
      std::string erro;
      try {
        (ref.*p.operacao)();
        s.Database2.commit();
      } catch (const std::exception& ex) {
        erro = ex.what();
        try {
          s.Database2.commit();
        } catch (const std::exception&) {
        }
      }
      Resultado(std::string("passo ") + p.nome, Fixo(c.segundos(), 3));
      tela.amostra();
      if (!erro.empty()) {
        for (auto& ch : erro)
          if (ch == '\n') ch = ' ';
        Resultado(std::string("erro ") + p.nome, erro);
      }
    }
    Resultado("falhas", std::to_string(s.vErrorsCount));
    Resultado("linhas_erro_log", std::to_string(ContaLinhas(s.MemoLog, "Erro")));
    std::string contagem;
    // The target's row count for each table the steps write, read after all steps; "?" when a
    // count returns no value.
    for (const char* t : {"RB_TABLE", "RB_FIELD", "GOPCOESACESSO", "GACOESIMP", "TPDVACOES", "TMODELODOC",
                          "GPARAMETROS", "GMSG"}) {
      contagem += std::string(contagem.empty() ? "" : ", ") + t + " " +
                  s.Database2.valorTexto(std::string("SELECT COUNT(*) FROM ") + t).value_or("?");
    }
    Resultado("linhas_alvo", contagem);
    s.Database1.fecha();
    s.Database2.fecha();
    try {
      s.GravaLog();
    } catch (const std::exception&) {
    }
    Resultado("pico", std::to_string(PicoMemoriaKb()));
    Resultado("heap_pico", std::to_string(tela.picoKb()));
  }
  // The target copy is removed before the floors are measured, so they do not share the disk with
  // it.
  RemoveArquivo(alvo);

  // A floor with an empty select reports "0 0" and is not measured. This is the case for steps 13
  // and 14 on the full target.
  for (const auto& p : PassosDados()) {
    Piso piso = p.piso(cheio, empresas);
    if (piso.select.empty()) {
      Resultado(std::string("piso ") + p.nome, "0 0");
      continue;
    }
    std::vector<Linha> linhas = LeLinhas(a.referencia(), piso);
    double t = MedePiso(a.aplicacao(), a.dir + "/piso.fdb", piso, linhas);
    // The value is the rows inserted (rows read × passes) and the seconds, separated by a space,
    // which RelatorioDados reads back with a stream.
    Resultado(std::string("piso ") + p.nome, std::to_string(linhas.size() * static_cast<size_t>(piso.vezes)) + " " + Fixo(t, 3));
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Parent: runs the children and prints the tables.

using Mapa = std::map<std::string, std::string>;

// Steps 1 to 7 and the report against the identical target, for the summary
// of the whole pipeline printed with steps 8 to 15.
double g_identico17 = -1, g_relatorioIdentico = -1;

// The parent starts children from its own binary. The path comes from /proc/self/exe, so this
// works only where that link exists (Linux).
std::string Executavel() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) throw std::runtime_error("readlink /proc/self/exe");
  buf[n] = 0;
  return buf;
}

// Runs this program with --um and collects its "R" lines into a map. Any other line is echoed with
// the child's tag. stdout is flushed first so the parent's buffered text comes out before the
// child's.
Mapa Filho(const Arquivos& a, const std::string& um) {
  std::string cmd = Aspas(Executavel()) + " --dir " + Aspas(a.dir) + " --um " + Aspas(um);
  std::fflush(stdout);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("não foi possível executar " + cmd);
  Mapa m;
  char buf[8192];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string l(buf);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    if (l.rfind("R\t", 0) == 0) {
      size_t tab = l.find('\t', 2);
      // The key runs from column 2 to the next tab and the value is the rest: "R\tpasso1\t0.123"
      // gives passo1 → 0.123. A line with no second tab stores an empty value.
      m[l.substr(2, tab - 2)] = tab == std::string::npos ? "" : l.substr(tab + 1);
    } else {
      std::printf("  [%s] %s\n", um.c_str(), l.c_str());
    }
  }
  int rc = pclose(p);
  // A non-zero status from pclose is kept under "rc" and printed below the child's table.
  if (rc != 0) m["rc"] = std::to_string(rc);
  return m;
}

// A missing or empty key gives -1. Mb and Kb turn that into "?", and the totals skip negative
// times.
double Num(const Mapa& m, const std::string& k) {
  auto it = m.find(k);
  if (it == m.end() || it->second.empty()) return -1;
  return std::stod(it->second);
}

std::string Mb(const Mapa& m, const std::string& k) {
  double kb = Num(m, k);
  return kb < 0 ? "?" : Fixo(kb / 1024.0, 0);
}

std::string Kb(const Mapa& m, const std::string& k) {
  double kb = Num(m, k);
  return kb < 0 ? "?" : Fixo(kb, 0);
}

// Runs the three schema children one after another, prints one row per target and then each
// target's notes. It keeps the identical target's totals for the closing summary in
// RelatorioDados.
void RelatorioEstrutura(const Arquivos& a) {
  std::printf("\n== Passos 1 a 7 (estrutura), motor embutido ==\n");
  std::printf("referência: %s\n", Resumo(ContaCatalogo(a.referencia())).c_str());
  std::printf("falta5:     %s\n\n", Resumo(ContaCatalogo(a.falta5())).c_str());
  struct Tipo {
    const char* chave;
    const char* nome;
  };
  const Tipo tipos[] = {{"vazio", "vazio"}, {"identico", "idêntico"}, {"falta5", "falta 5%"}};
  std::vector<Mapa> res;
  for (const auto& t : tipos) res.push_back(Filho(a, std::string("estrutura:") + t.chave));

  std::string cab = Coluna("alvo", 10, false);
  for (const char* p : kPassosEstrutura) cab += " | " + Coluna(p, 13);
  cab += " | " + Coluna("1-7 total", 9) + " | " + Coluna("isql -x ref+alvo", 16) + " | " + Coluna("razão", 6) + " | " +
         Coluna("falhas", 6) + " | " + Coluna("DDL", 5) + " | " + Coluna("mem MiB ini/fim/pico", 20) + " | " + Coluna("heap KiB ini/pico", 15) +
         " | " + Coluna("relatório s/linhas", 18);
  std::printf("%s\n%s\n", cab.c_str(), std::string(cab.size(), '-').c_str());
  for (size_t i = 0; i < res.size(); ++i) {
    const Mapa& m = res[i];
    std::string l = Coluna(tipos[i].nome, 10, false);
    for (int p = 1; p <= 7; ++p) l += " | " + Coluna(Fixo(Num(m, "passo" + std::to_string(p)), 2), 13);
    double total = Num(m, "total");
    // The child wrote "isql" as total, reference and target. If the key is missing, the stream
    // reads nothing and all three stay -1.
    std::istringstream is(m.count("isql") ? m.at("isql") : "");
    double isql = -1, isqlRef = -1, isqlAlvo = -1;
    is >> isql >> isqlRef >> isqlAlvo;
    l += " | " + Coluna(Fixo(total, 2), 9) + " | " +
         Coluna(Fixo(isql, 2) + " (" + Fixo(isqlRef, 2) + "+" + Fixo(isqlAlvo, 2) + ")", 16) + " | " +
         Coluna(isql > 0 ? Fixo(total / isql, 2) : "?", 6) + " | " + Coluna(m.count("falhas") ? m.at("falhas") : "?", 6) +
         " | " + Coluna(m.count("ddl") ? m.at("ddl") : "?", 5) + " | " +
         Coluna(Mb(m, "memoria_inicio") + "/" + Mb(m, "memoria_fim") + "/" + Mb(m, "pico"), 20) + " | " +
         Coluna(Kb(m, "heap_inicio") + "/" + Kb(m, "heap_pico"), 15) + " | " +
         Coluna(Fixo(Num(m, "relatorio"), 3) + "/" + (m.count("relatorio_linhas") ? m.at("relatorio_linhas") : "?"), 18);
    std::printf("%s\n", l.c_str());
    // Only the identical target fills the globals. When the estrutura part is not run they stay
    // -1, and the combined summary is skipped.
    if (std::string(tipos[i].chave) == "identico") {
      g_identico17 = total;
      g_relatorioIdentico = Num(m, "relatorio");
    }
  }
  std::printf("\n");
  for (size_t i = 0; i < res.size(); ++i) {
    const Mapa& m = res[i];
    std::printf("%s: forced writes %s, política de commit do alvo %s, fechar conexões %s s\n", tipos[i].nome,
                m.count("fw") ? m.at("fw").c_str() : "?", m.count("politica") ? m.at("politica").c_str() : "?",
                m.count("fecha") ? m.at("fecha").c_str() : "?");
    std::printf("  alvo depois: %s\n", m.count("catalogo") ? m.at("catalogo").c_str() : "?");
    // Error keys have the form "erroN"; dropping the 4-letter prefix leaves the step, e.g. "erro3"
    // → "3" and "erro_relatorio" → "_relatorio".
    for (const auto& [k, v] : m)
      if (k.rfind("erro", 0) == 0) std::printf("  ERRO no passo %s: %s\n", k.c_str() + 4, v.c_str());
    if (m.count("rc")) std::printf("  processo terminou com código %s\n", m.at("rc").c_str());
  }
}

// Runs the empty and full data children and prints each step beside its floor. The ratio is left
// as "-" when the floor has no rows or no time.
void RelatorioDados(const Arquivos& a) {
  std::printf("\n== Passos 8 a 15, AtualizaParametros e AtualizaMensagensGenericas, motor embutido ==\n");
  std::printf("(tempo de cada passo inclui o commit do seu trabalho; piso = inserir as mesmas linhas numa tabela\n"
              " vazia de mesmo formato, 1 comando preparado, 1 transação; meta: razão <= 3)\n\n");
  struct Tipo {
    const char* chave;
    const char* nome;
  };
  const Tipo tipos[] = {{"vazio", "alvo sem linhas"}, {"cheio", "alvo cheio (cópia)"}};
  std::vector<Mapa> res;
  for (const auto& t : tipos) res.push_back(Filho(a, std::string("dados:") + t.chave));

  std::string cab = Coluna("passo", 28, false);
  for (const auto& t : tipos)
    cab += " | " + Coluna(std::string(t.nome) + ": s", 22) + " | " + Coluna("linhas", 6) + " | " +
           Coluna("piso s", 7) + " | " + Coluna("razão", 6);
  std::printf("%s\n%s\n", cab.c_str(), std::string(cab.size(), '-').c_str());
  double totais[2] = {0, 0}, pisos[2] = {0, 0}, passos8a15[2] = {0, 0};
  for (const auto& p : PassosDados()) {
    std::string l = Coluna(p.nome, 28, false);
    for (size_t i = 0; i < res.size(); ++i) {
      const Mapa& m = res[i];
      double t = Num(m, std::string("passo ") + p.nome);
      // A missing floor becomes "? ?", which the stream cannot parse, so linhas and tp stay -1.
      std::string piso = m.count(std::string("piso ") + p.nome) ? m.at(std::string("piso ") + p.nome) : "? ?";
      std::istringstream is(piso);
      long linhas = -1;
      double tp = -1;
      is >> linhas >> tp;
      totais[i] += t > 0 ? t : 0;
      // Only names starting with a digit (steps 8 to 15) go into this subtotal. AtualizaParametros
      // and AtualizaMensagensGenericas count only in the overall total.
      if (p.nome[0] >= '0' && p.nome[0] <= '9') passos8a15[i] += t > 0 ? t : 0;
      pisos[i] += tp > 0 ? tp : 0;
      l += " | " + Coluna(Fixo(t, 3), 22) + " | " + Coluna(std::to_string(linhas), 6) + " | " + Coluna(Fixo(tp, 3), 7) +
           " | " + Coluna(tp > 0 && linhas > 0 ? Fixo(t / tp, 1) : "-", 6);
    }
    std::printf("%s\n", l.c_str());
  }
  std::string l = Coluna("total", 28, false);
  for (size_t i = 0; i < res.size(); ++i)
    l += " | " + Coluna(Fixo(totais[i], 3), 22) + " | " + Coluna("", 6) + " | " + Coluna(Fixo(pisos[i], 3), 7) + " | " +
         Coluna(pisos[i] > 0 ? Fixo(totais[i] / pisos[i], 1) : "-", 6);
  std::printf("%s\n\n", l.c_str());
  // Identical schema: steps 1 to 7 against a copy of the reference, steps 8
  // to 15 against a full copy, with and without the report of differences.
  if (g_identico17 >= 0 && g_relatorioIdentico >= 0) {
    // The full target (index 1) stands for a base whose schema already matches, so its steps 8 to
    // 15 are added to the identical target's steps 1 to 7.
    const double sem = g_identico17 + passos8a15[1];
    std::printf("esquema idêntico, passos 1 a 15: %s s; com o relatório de diferenças (%s s): %s s, razão %s\n\n",
                Fixo(sem, 3).c_str(), Fixo(g_relatorioIdentico, 3).c_str(), Fixo(sem + g_relatorioIdentico, 3).c_str(),
                Fixo((sem + g_relatorioIdentico) / sem, 2).c_str());
  }
  for (size_t i = 0; i < res.size(); ++i) {
    const Mapa& m = res[i];
    std::printf("%s: forced writes %s, política de commit do alvo %s, falhas contadas %s, linhas \"Erro\" no log %s, "
                "pico de memória %s MiB (heap C %s KiB)\n",
                tipos[i].nome, m.count("fw") ? m.at("fw").c_str() : "?", m.count("politica") ? m.at("politica").c_str() : "?",
                m.count("falhas") ? m.at("falhas").c_str() : "?",
                m.count("linhas_erro_log") ? m.at("linhas_erro_log").c_str() : "?", Mb(m, "pico").c_str(),
                Kb(m, "heap_pico").c_str());
    std::printf("  linhas no alvo depois: %s\n", m.count("linhas_alvo") ? m.at("linhas_alvo").c_str() : "?");
    // Data error keys start with "erro " (5 characters, with the space), so the step name follows
    // directly.
    for (const auto& [k, v] : m)
      if (k.rfind("erro ", 0) == 0) std::printf("  ERRO em %s: %s\n", k.c_str() + 5, v.c_str());
    if (m.count("rc")) std::printf("  processo terminou com código %s\n", m.at("rc").c_str());
  }
}

}  // namespace

// One binary has two roles. With --um it is a child that runs one target and prints "R" lines;
// without it, it is the parent that checks the inputs, starts the children and prints the tables.
// Any option other than the three known ones stops with usage and code 2.
int main(int argc, char** argv) {
  Arquivos a{"/tmp/zyl-bench"};
  std::string parte = "tudo", um;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string o = argv[i];
    if (o == "--dir")
      a.dir = argv[i + 1];
    else if (o == "--parte")
      parte = argv[i + 1];
    else if (o == "--um")
      um = argv[i + 1];
    else {
      std::fprintf(stderr, "uso: bench_sincronizar [--dir DIR] [--parte estrutura|referencia|tudo]\n");
      return 2;
    }
  }
  try {
    db::PreparaAmbiente();
    if (!um.empty()) {
      // "dados:cheio" splits into qual "dados" and tipo "cheio". Any qual other than "estrutura"
      // goes to UmDados, and the child's return value becomes its exit status.
      size_t dp = um.find(':');
      std::string qual = um.substr(0, dp), tipo = um.substr(dp + 1);
      return qual == "estrutura" ? UmEstrutura(a, tipo) : UmDados(a, tipo);
    }
    // The input databases are checked in the parent only; children rely on the parent having done
    // so.
    for (const std::string& f : {a.referencia(), a.falta5(), a.vazia(), a.aplicacao()})
      if (!Existe(f)) throw std::runtime_error(f + " não existe: gere as bases com gera_esquema (scripts/bench.sh)");
    std::printf("Máquina: %s\n", Maquina().c_str());
    if (parte == "estrutura" || parte == "tudo") RelatorioEstrutura(a);
    if (parte == "referencia" || parte == "tudo") RelatorioDados(a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_sincronizar: %s\n", e.what());
    return 1;
  }
  return 0;
}
