#pragma once
// Generator of large synthetic databases for the benchmarks: a reference
// schema of realistic shape (domains, tables, columns, primary and unique
// keys, secondary indices, foreign keys, generators, external functions,
// views), the same schema with a deterministic 5% of every kind of object
// left out, and reference data of realistic size for the application tables.
// Everything follows from one fixed seed.
#include <cstdint>
#include <string>
#include <vector>

namespace zyl::bench {

enum class Variante {
  Referencia,  // the whole schema
  Falta5,      // a consistent 5% of every kind of object left out
};

struct Contagem {
  int dominios = 0, tabelas = 0, colunas = 0, chavesPrimarias = 0, chavesUnicas = 0, indices = 0,
      estrangeiras = 0, geradores = 0, funcoes = 0, visoes = 0;
};

struct ColunaGerada {
  std::string nome;
  std::string tipo;       // native type text, or the domain name
  int dominio = -1;       // index into dominios(), -1 for a native type
  std::string padrao;     // "DEFAULT ..." or empty
  bool notNull = false;
  int bytesChave = 0;     // size in an index key; 0 = cannot be indexed (blob)
  std::string tipoRelatorio;  // the report generator's type name (dtString...)
};

struct DominioGerado {
  std::string nome, tipo, padrao, check;
  bool notNull = false;
};

struct TabelaGerada {
  std::string nome;
  std::vector<ColunaGerada> colunas;
  std::vector<int> pk;  // column positions
  std::string nomePk;   // empty: the server names it (INTEG_nn)
};

struct ChaveUnica {
  int tabela;
  std::vector<int> colunas;
  std::string nome;  // empty: server-generated name
};

struct IndiceGerado {
  int tabela;
  std::vector<int> colunas;
  std::string nome;
  bool unico = false, descendente = false;
};

struct EstrangeiraGerada {
  int tabela;                // child
  std::vector<int> colunas;  // child columns
  int pai;                   // parent table
  int unicaPai = -1;         // -1: the parent's primary key, else index into unicas()
  std::string nome;          // empty: server-generated name
  std::string regraUpdate, regraDelete;  // empty = RESTRICT
};

struct VisaoGerada {
  std::string nome;
  int tabela;
  std::vector<int> colunas;
  int estrangeira = -1;      // >= 0: joins the child with the parent of this foreign key
  std::vector<int> colunasPai;
};

struct FuncaoGerada {
  std::string nome, declaracao;  // declaration without "DECLARE EXTERNAL FUNCTION name"
};

struct ParametroGerado {
  std::string nome;
  char area;  // 'T', 'G', 'F', 'H' or 0
  bool legado;  // has a column in its legacy table (application target)
};

class Esquema {
 public:
  // `escala`: size of the schema in percent of the full one (1,000 tables);
  // the reference data keep their size.
  explicit Esquema(uint64_t semente = 0x5A594C2024ULL, int escala = 100);

  // DDL script for isql-fb. The application tables (tests/fixtures/aplicacao.sql)
  // are applied before it: the script uses their domain DCODEMPRESA.
  std::string Script(Variante v) const;
  Contagem Conta(Variante v) const;

  const std::vector<DominioGerado>& dominios() const { return dominios_; }
  const std::vector<TabelaGerada>& tabelas() const { return tabelas_; }
  const std::vector<ParametroGerado>& parametros() const { return parametros_; }

 private:
  bool omitidaTabela(int t) const { return omTabela_[static_cast<size_t>(t)]; }
  std::vector<DominioGerado> dominios_;
  std::vector<TabelaGerada> tabelas_;
  std::vector<ChaveUnica> unicas_;
  std::vector<IndiceGerado> indices_;
  std::vector<EstrangeiraGerada> estrangeiras_;
  std::vector<std::string> geradores_;
  std::vector<FuncaoGerada> funcoes_;
  std::vector<VisaoGerada> visoes_;
  std::vector<ParametroGerado> parametros_;
  // What the Falta5 variant leaves out.
  std::vector<bool> omDominio_, omTabela_, omPk_, omUnica_, omIndice_, omEstrangeira_, omGerador_, omFuncao_,
      omVisao_;
  std::vector<std::vector<bool>> omColuna_;

  void geraOmissoes(uint64_t semente);
};

// The nine complement tables, created in the reference with their key
// columns and two user columns each.
std::string ScriptComplemento();

// Fills the application tables of the reference database with reference
// data: report dictionary, access options and profiles, print and
// point-of-sale actions, document models, parameters of three companies,
// generic messages, companies and the version record.
void PreencheReferencia(const std::string& base, const Esquema& e);

// The application target without reference rows: three companies in GEMPRESA
// and the legacy parameter tables (TPARAM, GPARAM, FPARAM, HPARAM) with one
// column for half the parameters of their area.
std::string ScriptLegado(const Esquema& e);
void PreencheAplicacao(const std::string& base, const Esquema& e);

// Number of companies and parameters per company in the reference.
constexpr int kEmpresas = 3;
constexpr int kParametrosPorEmpresa = 2000;

// What the catalogue of a database holds (user objects only); opens and
// closes its own attachment.
Contagem ContaCatalogo(const std::string& base);
// "300 domínios, 1009 tabelas, ..." on one line.
std::string Resumo(const Contagem& c);

// UTF-8 to Windows-1252 (the code page of the application's data).
std::string Cp1252(const std::string& utf8);

}  // namespace zyl::bench
