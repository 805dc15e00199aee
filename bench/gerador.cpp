/*
 * Builds a synthetic Firebird schema from a seed and a scale, writes it out as an isql script, and
 * fills reference and legacy application rows through db::Conexao. The Esquema constructor draws
 * every object from one splitmix64 stream in a fixed order, so one seed and scale always give the
 * same schema. An extra draw anywhere shifts everything generated after it. geraOmissoes marks,
 * from a second stream, what the 5% variant drops, and Script and Conta read those marks for
 * either variant. ContaCatalogo counts what the catalog really holds, so it can be printed through
 * Resumo beside Conta's numbers.
 */
#include "gerador.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <stdexcept>

#include "db/fb.h"

namespace zyl::bench {

namespace {

// splitmix64: small, fast and the same on every platform and library.
class Rng {
 public:
  explicit Rng(uint64_t s) : s_(s) {}
  // Each call advances the state by a fixed step and mixes it, so the output depends only on the
  // seed and on how many calls came before.
  uint64_t proximo() {
    s_ += 0x9E3779B97F4A7C15ULL;
    uint64_t z = s_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Integer in [a, b].
  int faixa(int a, int b) { return a + static_cast<int>(proximo() % static_cast<uint64_t>(b - a + 1)); }
  // faixa reduces a draw by modulo, so b must be at least a. chance(p) holds when a draw in 0..99
  // falls below p, so chance(35) is true for 35 of the 100 values.
  bool chance(int porcento) { return faixa(0, 99) < porcento; }
  template <class T>
  const T& um(const std::vector<T>& v) {
    // Needs a nonempty vector: with size 0 the range width is zero and the modulo divides by zero.
    return v[static_cast<size_t>(faixa(0, static_cast<int>(v.size()) - 1))];
  }
  template <class T>
  void embaralha(std::vector<T>& v) {
    // Fisher-Yates from the end: position i-1 swaps with a random position in 0..i-1, taking one
    // draw per element past the first.
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[static_cast<size_t>(faixa(0, static_cast<int>(i) - 1))]);
  }

 private:
  uint64_t s_;
};

// The enumerators index the Info table, so their order must match its rows.
enum Classe { INT, SMALL, BIG, VC3, VC5, VC6, VC10, VC20, VC30, VC40, VC44, VC60, VC100, VC250, CH1, CH2, N152, N154, N92, DBL, DATA, TS, HORA, BLOBT, BLOBB };

// Fixed traits of a column class. bytes is the key width that is summed against the 600-byte cap
// when indices are built, and it is zero for blobs, which never join a key or index.
struct InfoClasse {
  const char* tipo;
  int bytes;            // 0: blob
  const char* padrao;   // default clause, or nullptr
  const char* check;    // domain CHECK clause, or nullptr
  // Type name written to the report dictionary's DATATYPE field.
  const char* relatorio;
};

const InfoClasse& Info(Classe c) {
  static const InfoClasse t[] = {
      {"INTEGER", 4, "DEFAULT 0", "CHECK (VALUE >= 0)", "dtInteger"},
      {"SMALLINT", 2, "DEFAULT 0", "CHECK (VALUE BETWEEN 0 AND 999)", "dtInteger"},
      {"BIGINT", 8, "DEFAULT 0", nullptr, "dtLargeInt"},
      {"VARCHAR(3)", 3, nullptr, nullptr, "dtString"},
      {"VARCHAR(5)", 5, nullptr, nullptr, "dtString"},
      {"VARCHAR(6)", 6, "DEFAULT 'UN'", nullptr, "dtString"},
      {"VARCHAR(10)", 10, nullptr, nullptr, "dtString"},
      {"VARCHAR(20)", 20, "DEFAULT ''", nullptr, "dtString"},
      {"VARCHAR(30)", 30, nullptr, nullptr, "dtString"},
      {"VARCHAR(40)", 40, nullptr, nullptr, "dtString"},
      {"VARCHAR(44)", 44, nullptr, nullptr, "dtString"},
      {"VARCHAR(60)", 60, nullptr, nullptr, "dtString"},
      {"VARCHAR(100)", 100, nullptr, nullptr, "dtString"},
      {"VARCHAR(250)", 250, nullptr, nullptr, "dtMemo"},
      {"CHAR(1)", 1, "DEFAULT 'N'", "CHECK (VALUE IN ('S','N'))", "dtBoolean"},
      {"CHAR(2)", 2, "DEFAULT 'SP'", nullptr, "dtString"},
      {"NUMERIC(15,2)", 8, "DEFAULT 0", "CHECK (VALUE >= 0)", "dtCurrency"},
      {"NUMERIC(15,4)", 8, "DEFAULT 0", nullptr, "dtFloat"},
      {"NUMERIC(9,2)", 4, "DEFAULT 0", "CHECK (VALUE BETWEEN 0 AND 100)", "dtFloat"},
      {"DOUBLE PRECISION", 8, "DEFAULT 1", nullptr, "dtFloat"},
      {"DATE", 4, "DEFAULT CURRENT_DATE", nullptr, "dtDate"},
      {"TIMESTAMP", 8, "DEFAULT CURRENT_TIMESTAMP", nullptr, "dtDateTime"},
      {"TIME", 4, nullptr, nullptr, "dtTime"},
      {"BLOB SUB_TYPE 1 SEGMENT SIZE 80", 0, nullptr, nullptr, "dtMemo"},
      {"BLOB SUB_TYPE 0 SEGMENT SIZE 80", 0, nullptr, nullptr, "dtBLOB"},
  };
  // Plain array lookup by enumerator value.
  return t[c];
}

struct Palavra {
  const char* nome;
  Classe classe;
};

// Column words: each name and class seeds both the columns and the domains named D<word>.
const std::vector<Palavra>& PalavrasColuna() {
  static const std::vector<Palavra> v = {
      {"DESCRICAO", VC100}, {"NOME", VC60}, {"RAZAOSOCIAL", VC100}, {"FANTASIA", VC60}, {"ENDERECO", VC100},
      {"BAIRRO", VC40}, {"CIDADE", VC40}, {"UF", CH2}, {"CEP", VC10}, {"TELEFONE", VC20}, {"EMAIL", VC100},
      {"CNPJ", VC20}, {"INSCRICAO", VC20}, {"CODIGO", VC20}, {"REFERENCIA", VC30}, {"SERIE", VC5},
      {"NUMERO", INT}, {"SEQUENCIA", INT}, {"ITEM", SMALL}, {"QUANTIDADE", N154}, {"VALOR", N152},
      {"PRECO", N152}, {"CUSTO", N154}, {"TOTAL", N152}, {"DESCONTO", N152}, {"ACRESCIMO", N152},
      {"ALIQUOTA", N92}, {"BASECALCULO", N152}, {"SALDO", N152}, {"PESO", N154}, {"PERCENTUAL", N92},
      {"DATAEMISSAO", DATA}, {"DATAVENCTO", DATA}, {"DATACADASTRO", TS}, {"DATAALTERACAO", TS},
      {"HORA", HORA}, {"ATIVO", CH1}, {"STATUS", CH1}, {"TIPO", CH1}, {"FLAG", CH1}, {"OBSERVACAO", BLOBT},
      {"HISTORICO", VC250}, {"IMAGEM", BLOBB}, {"USUARIO", VC20}, {"FATOR", DBL}, {"CONTADOR", BIG},
      {"MODELO", VC40}, {"MARCA", VC40}, {"UNIDADE", VC6}, {"NCM", VC10}, {"CFOP", VC5}, {"CST", VC3},
      {"COMPLEMENTO", VC60}, {"OBSNOTA", BLOBT}, {"XML", BLOBT}, {"CHAVEACESSO", VC44},
      {"PROTOCOLO", VC20}, {"MOTIVO", VC250}, {"PARCELA", SMALL}, {"JUROS", N152}, {"MULTA", N152},
      {"DOCUMENTO", VC20}, {"CONTA", VC20}, {"AGENCIA", VC10}, {"BANCO", VC5}, {"NOSSONUMERO", VC20},
      {"LIMITE", N152}, {"PRAZO", SMALL}, {"COMISSAO", N92}, {"MARGEM", N92}, {"ESTOQUE", N154},
      {"LOTE", VC20}, {"VALIDADE", DATA}, {"LOCALIZACAO", VC30}, {"CODBARRAS", VC20}, {"PLACA", VC10},
      {"NATUREZA", VC60}, {"CONTATO", VC60}, {"SITUACAO", CH1}, {"ORIGEM", CH1},
  };
  return v;
}

// Table words, each put after one of kPrefixos to form a table name.
const std::vector<std::string>& PalavrasTabela() {
  static const std::vector<std::string> v = {
      "PRODUTO", "CLIENTE", "FORNEC", "PEDIDO", "ITEMPED", "NOTA", "ITEMNOTA", "ESTOQUE", "LOTE", "CAIXA",
      "BANCO", "CONTA", "LANCTO", "TITULO", "BAIXA", "CHEQUE", "CARTAO", "VENDEDOR", "COMISSAO", "TRANSP",
      "FRETE", "CFOP", "NCM", "TRIBUTO", "IMPOSTO", "FUNC", "CARGO", "SETOR", "FOLHA", "EVENTO", "PONTO",
      "FERIAS", "PLANO", "CCUSTO", "RATEIO", "ORCAM", "CONTRATO", "SERVICO", "AGENDA", "TABPRECO", "PROMO",
      "CUPOM", "ECF", "REDUCAO", "SPED", "BLOCO", "REGISTRO", "MUNIC", "ESTADO", "PAIS", "MOEDA", "COTACAO",
      "INDICE", "AUDIT", "HIST", "ROMANEIO", "ENTREGA", "ROTA", "VEICULO", "COMPRA", "COTAPRECO", "REQUISIC",
      "INVENT", "MOVEST", "DEVOL", "TROCA", "GARANTIA", "OS", "EQUIP", "MANUT", "CONVENIO", "ADIANT",
  };
  return v;
}

// Letters put before table words. The same six letters appear as sistemas in PreencheReferencia.
const char* const kPrefixos[] = {"T", "G", "F", "H", "C", "E"};

std::string Junta(const std::vector<std::string>& v, const std::string& sep) {
  std::string r;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) r += sep;
    r += v[i];
  }
  return r;
}

// A name not used yet: `base`, or `base` followed by 2, 3, ...
std::string Unico(std::set<std::string>& usados, const std::string& base) {
  // The returned name is recorded in usados, so later calls see it as taken. With ID and ID2
  // taken, Unico(usados, "ID") returns ID3.
  if (usados.insert(base).second) return base;
  for (int n = 2;; ++n) {
    std::string s = base + std::to_string(n);
    if (usados.insert(s).second) return s;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

Esquema::Esquema(uint64_t semente, int escala) {
  Rng r(semente);
  // Scales full-size counts with integer division: escala 10 turns 185 generators into 18, and
  // escala 100 keeps every count.
  auto n = [escala](size_t cheio) { return cheio * static_cast<size_t>(escala) / 100; };
  const auto& palavras = PalavrasColuna();

  // Domains: named after the column they describe.
  std::set<std::string> nomesDominio;
  // Maps a word to indices into dominios_, so a column named after that word can pick one of its
  // domains.
  std::map<std::string, std::vector<int>> dominiosPorPalavra;
  for (size_t i = 0; i < n(300); ++i) {
    const Palavra& p = r.um(palavras);
    const InfoClasse& info = Info(p.classe);
    DominioGerado d;
    // Domain names repeat words, so Unico numbers them: DNOME, DNOME2, and so on.
    d.nome = Unico(nomesDominio, "D" + std::string(p.nome));
    d.tipo = info.tipo;
    if (info.padrao && r.chance(35)) d.padrao = info.padrao;
    // NOT NULL is only drawn for non-blob classes.
    if (info.bytes > 0 && r.chance(15)) d.notNull = true;
    if (info.check && r.chance(40)) d.check = info.check;
    dominiosPorPalavra[p.nome].push_back(static_cast<int>(dominios_.size()));
    dominios_.push_back(d);
  }

  // With podeDominio false the column always takes the plain type. bytesChave always comes from
  // the word's class, even when the column takes a domain.
  auto novaColuna = [&](TabelaGerada& t, std::set<std::string>& nomes, const Palavra& p, bool podeDominio) {
    ColunaGerada c;
    c.nome = Unico(nomes, p.nome);
    const InfoClasse& info = Info(p.classe);
    c.tipoRelatorio = info.relatorio;
    auto it = dominiosPorPalavra.find(p.nome);
    // 40% of the columns whose word has domains use one. That branch adds a column default or NOT
    // NULL only 5% of the time, and never repeats a NOT NULL the domain already has.
    if (podeDominio && it != dominiosPorPalavra.end() && r.chance(40)) {
      c.dominio = r.um(it->second);
      const DominioGerado& d = dominios_[static_cast<size_t>(c.dominio)];
      c.tipo = d.nome;
      c.bytesChave = info.bytes;
      if (r.chance(5) && info.padrao) c.padrao = info.padrao;
      if (!d.notNull && info.bytes > 0 && r.chance(5)) c.notNull = true;
    } else {
      c.tipo = info.tipo;
      c.bytesChave = info.bytes;
      if (info.padrao && r.chance(12)) c.padrao = info.padrao;
      if (info.bytes > 0 && r.chance(10)) c.notNull = true;
    }
    t.colunas.push_back(c);
  };

  // Tables with their primary keys and data columns.
  std::set<std::string> nomesTabela = {"GDIVERSOS", "GEMPRESA", "RB_TABLE", "RB_FIELD", "GOPCOESACESSO",
                                       "GPERFIL", "GPERFILACESSO", "GACOESIMP", "GACOESREL", "TPDVACOES",
                                       "TPDVTECLAS", "TMODELODOC", "GPARAMETROS", "GMSG", "GLOGIN",
                                       "TPARAM", "GPARAM", "FPARAM", "HPARAM"};
  // One name set per table, kept parallel to tabelas_, so columns added later by foreign keys and
  // by the column top-up stay unique within their table.
  std::vector<std::set<std::string>> nomesColuna;
  // nomesTabela starts with fixed table names, among them the ones the data fillers and
  // ScriptLegado use, so no generated table takes one of them.
  for (size_t i = 0; i < n(1000); ++i) {
    TabelaGerada t;
    // Repeated prefix-and-word pairs get numbered: a second TPRODUTO becomes TPRODUTO2.
    t.nome = Unico(nomesTabela, std::string(kPrefixos[r.faixa(0, 5)]) + r.um(PalavrasTabela()));
    std::set<std::string> nomes;
    // Key columns always come first in colunas, are NOT NULL and are listed in pk in order.
    // dominio -2 marks DCODEMPRESA, which is not in dominios_, and -1 means no domain; both are
    // skipped wherever dominios_ is indexed.
    auto pkCol = [&](const std::string& nome, const std::string& tipo, int bytes, int dominio, const char* rel) {
      ColunaGerada c;
      c.nome = Unico(nomes, nome);
      c.tipo = tipo;
      c.dominio = dominio;
      c.notNull = true;
      c.bytesChave = bytes;
      c.tipoRelatorio = rel;
      t.pk.push_back(static_cast<int>(t.colunas.size()));
      t.colunas.push_back(c);
    };
    // 60% get ID alone, 25% get CODEMPRESA and CODIGO, and 15% get CODEMPRESA, ID and NSEQ.
    int k = r.faixa(0, 99);
    if (k < 60) {
      pkCol("ID", "INTEGER", 4, -1, "dtInteger");
    } else if (k < 85) {
      pkCol("CODEMPRESA", "DCODEMPRESA", 4, -2, "dtInteger");
      pkCol("CODIGO", "VARCHAR(20)", 20, -1, "dtString");
    } else {
      pkCol("CODEMPRESA", "DCODEMPRESA", 4, -2, "dtInteger");
      pkCol("ID", "INTEGER", 4, -1, "dtInteger");
      pkCol("NSEQ", "SMALLINT", 2, -1, "dtInteger");
    }
    // The other 15% leave the primary key unnamed, so the engine names it.
    if (r.chance(85)) t.nomePk = "PK_" + t.nome;
    // 70% get 4 to 14 data columns. Of the rest, 73% get 15 to 30 and 27% get 31 to 70, which is
    // about 21.9% and 8.1% overall.
    int quantas = r.chance(70) ? r.faixa(4, 14) : (r.chance(73) ? r.faixa(15, 30) : r.faixa(31, 70));
    for (int c = 0; c < quantas; ++c) novaColuna(t, nomes, r.um(palavras), true);
    tabelas_.push_back(std::move(t));
    nomesColuna.push_back(std::move(nomes));
  }
  const int nTabelas = static_cast<int>(tabelas_.size());

  // Blob columns have zero key bytes, so they never join an index or a unique key built here.
  auto indexavel = [&](const TabelaGerada& t, int c) { return t.colunas[static_cast<size_t>(c)].bytesChave > 0; };

  // Unique keys: an alternative code on 150 tables.
  {
    std::vector<int> ts(static_cast<size_t>(nTabelas));
    std::iota(ts.begin(), ts.end(), 0);
    // A shuffled list of table numbers yields n(150) distinct tables, so each table gets at most
    // one unique key. n(150) never exceeds n(1000) at the same scale.
    r.embaralha(ts);
    for (size_t i = 0; i < n(150); ++i) {
      int t = ts[i];
      TabelaGerada& tab = tabelas_[static_cast<size_t>(t)];
      ChaveUnica u;
      u.tabela = t;
      if (r.chance(50)) {
        // CODALTERNATIVO is added without a domain, made NOT NULL, and forms the key on its own.
        novaColuna(tab, nomesColuna[static_cast<size_t>(t)], {"CODALTERNATIVO", VC20}, false);
        tab.colunas.back().notNull = true;
        u.colunas = {static_cast<int>(tab.colunas.size()) - 1};
      } else {
        // The first column of the key (usually CODEMPRESA) plus an indexable data column.
        int c = -1;
        // Scans only data columns, since key columns take the first pk.size() positions, for the
        // first indexable one of at most 100 bytes. If none is found, a nullable CODALTERNATIVO
        // column is added.
        for (int j = static_cast<int>(tab.pk.size()); j < static_cast<int>(tab.colunas.size()); ++j)
          if (indexavel(tab, j) && tab.colunas[static_cast<size_t>(j)].bytesChave <= 100) {
            c = j;
            break;
          }
        if (c < 0) {
          novaColuna(tab, nomesColuna[static_cast<size_t>(t)], {"CODALTERNATIVO", VC20}, false);
          c = static_cast<int>(tab.colunas.size()) - 1;
        }
        // The key pairs the first key column, ID or CODEMPRESA, with that data column.
        u.colunas = {tab.pk[0], c};
      }
      if (r.chance(80)) u.nome = "UK_" + tab.nome;
      unicas_.push_back(u);
    }
  }
  std::vector<std::vector<int>> unicasDaTabela(static_cast<size_t>(nTabelas));
  // Unique key numbers grouped by table; because the tables above are distinct, each list holds at
  // most one entry.
  for (size_t i = 0; i < unicas_.size(); ++i) unicasDaTabela[static_cast<size_t>(unicas_[i].tabela)].push_back(static_cast<int>(i));

  // Foreign keys: the child gets columns of the same types as the parent's
  // key (reusing a column of the same name and type, such as CODEMPRESA).
  std::vector<int> fkPorTabela(static_cast<size_t>(nTabelas), 0);
  // Seeded with the primary and unique key names already taken, so foreign key names never repeat
  // a constraint name.
  std::set<std::string> nomesRestricao;
  for (auto& t : tabelas_)
    if (!t.nomePk.empty()) nomesRestricao.insert(t.nomePk);
  for (auto& u : unicas_)
    if (!u.nome.empty()) nomesRestricao.insert(u.nome);
  // Draws until n(1200) foreign keys exist. A draw where a table would reference itself is
  // discarded, so the loop needs at least two tables to finish.
  while (estrangeiras_.size() < n(1200)) {
    int filho = r.faixa(0, nTabelas - 1);
    int pai = r.faixa(0, nTabelas - 1);
    if (pai == filho) continue;
    EstrangeiraGerada f;
    f.tabela = filho;
    f.pai = pai;
    TabelaGerada& tf = tabelas_[static_cast<size_t>(filho)];
    const TabelaGerada& tp = tabelas_[static_cast<size_t>(pai)];
    std::vector<int> chavePai = tp.pk;
    const auto& up = unicasDaTabela[static_cast<size_t>(pai)];
    // When the parent has a unique key, 30% of references point at it instead of the primary key.
    if (!up.empty() && r.chance(30)) {
      f.unicaPai = up[0];
      chavePai = unicas_[static_cast<size_t>(up[0])].colunas;
    }
    for (int cp : chavePai) {
      const ColunaGerada& colPai = tp.colunas[static_cast<size_t>(cp)];
      int achou = -1;
      // Only CODEMPRESA is shared: a child column with that name and the same type is reused
      // instead of adding a new one.
      if (colPai.nome == "CODEMPRESA") {
        for (size_t j = 0; j < tf.colunas.size(); ++j)
          if (tf.colunas[j].nome == "CODEMPRESA" && tf.colunas[j].tipo == colPai.tipo) achou = static_cast<int>(j);
      }
      if (achou < 0) {
        ColunaGerada c = colPai;
        // Any other key column is copied with the parent's table name appended and cut to 28
        // characters before Unico, so ID of TPRODUTO becomes IDTPRODUTO. The copy keeps type,
        // domain and key width, but it is nullable and has no default.
        std::string base = colPai.nome + tp.nome;
        if (base.size() > 28) base.resize(28);
        c.nome = Unico(nomesColuna[static_cast<size_t>(filho)], base);
        c.notNull = false;
        c.padrao.clear();
        tf.colunas.push_back(c);
        achou = static_cast<int>(tf.colunas.size()) - 1;
      }
      f.colunas.push_back(achou);
    }
    // 10% get ON DELETE CASCADE, 5% ON UPDATE CASCADE, 3% ON DELETE NO ACTION, and 3% ON DELETE
    // SET NULL when every column is nullable. All others get no rule clause.
    int k = r.faixa(0, 99);
    if (k < 10)
      f.regraDelete = "CASCADE";
    else if (k < 15)
      f.regraUpdate = "CASCADE";
    else if (k < 18)
      f.regraDelete = "NO ACTION";
    else if (k < 21) {
      bool nulas = true;
      for (int c : f.colunas) nulas = nulas && !tf.colunas[static_cast<size_t>(c)].notNull;
      // A reused CODEMPRESA that belongs to the child's key is NOT NULL, so those foreign keys
      // never get SET NULL.
      if (nulas) f.regraDelete = "SET NULL";
    }
    ++fkPorTabela[static_cast<size_t>(filho)];
    // Names count this child's foreign keys (FK_TPRODUTO_1, FK_TPRODUTO_2). 10% stay unnamed, and
    // the counter still advances for them.
    if (r.chance(90)) f.nome = Unico(nomesRestricao, "FK_" + tf.nome + "_" + std::to_string(fkPorTabela[static_cast<size_t>(filho)]));
    estrangeiras_.push_back(f);
  }

  // At least 15,000 columns.
  auto totalColunas = [&] {
    // The total is summed again after each added column.
    size_t n = 0;
    for (auto& t : tabelas_) n += t.colunas.size();
    return n;
  };
  // Adds random columns to random tables until the total reaches n(15000).
  while (totalColunas() < n(15000)) {
    int t = r.faixa(0, nTabelas - 1);
    novaColuna(tabelas_[static_cast<size_t>(t)], nomesColuna[static_cast<size_t>(t)], r.um(palavras), true);
  }

  // Secondary indices: one to three indexable columns, never the column
  // list of a key of the table.
  std::vector<std::set<std::vector<int>>> listas(static_cast<size_t>(nTabelas));
  // Holds the column lists already taken in each table: the primary key, unique keys and foreign
  // keys. An index that repeats one of these, or an earlier index, is discarded and drawn again.
  for (int t = 0; t < nTabelas; ++t) listas[static_cast<size_t>(t)].insert(tabelas_[static_cast<size_t>(t)].pk);
  for (auto& u : unicas_) listas[static_cast<size_t>(u.tabela)].insert(u.colunas);
  for (auto& f : estrangeiras_) listas[static_cast<size_t>(f.tabela)].insert(f.colunas);
  std::vector<int> ixPorTabela(static_cast<size_t>(nTabelas), 0);
  while (indices_.size() < n(1500)) {
    int t = r.faixa(0, nTabelas - 1);
    const TabelaGerada& tab = tabelas_[static_cast<size_t>(t)];
    // 60% ask for one column, 28% for two and 12% for three.
    int quantas = r.chance(60) ? 1 : (r.chance(70) ? 2 : 3);
    std::vector<int> cols;
    int bytes = 0;
    // Makes up to 20 draws. Blobs, repeats and columns that would push the key width past 600
    // bytes are skipped, so two VARCHAR(250) columns fit but a third (750) does not. The list may
    // end up shorter than asked.
    for (int tent = 0; tent < 20 && static_cast<int>(cols.size()) < quantas; ++tent) {
      int c = r.faixa(0, static_cast<int>(tab.colunas.size()) - 1);
      if (!indexavel(tab, c) || std::find(cols.begin(), cols.end(), c) != cols.end()) continue;
      if (bytes + tab.colunas[static_cast<size_t>(c)].bytesChave > 600) continue;
      bytes += tab.colunas[static_cast<size_t>(c)].bytesChave;
      cols.push_back(c);
    }
    // An empty or repeated list discards the attempt. The draws it used are not given back, so
    // everything generated later depends on them.
    if (cols.empty() || !listas[static_cast<size_t>(t)].insert(cols).second) continue;
    IndiceGerado ix;
    ix.tabela = t;
    ix.colunas = cols;
    // Numbers count only the accepted indices of that table: IX_TPRODUTO_1, IX_TPRODUTO_2, and so
    // on.
    ix.nome = "IX_" + tab.nome + "_" + std::to_string(++ixPorTabela[static_cast<size_t>(t)]);
    ix.unico = r.chance(8);
    ix.descendente = r.chance(10);
    indices_.push_back(ix);
  }

  // Generators: one per table with an integer key, a few of general use.
  for (int t = 0; t < nTabelas && geradores_.size() < n(185); ++t) {
    const TabelaGerada& tab = tabelas_[static_cast<size_t>(t)];
    // Only the single-ID key ends in INTEGER (the other keys end in CODIGO or NSEQ), so these are
    // the tables keyed by ID alone, up to n(185).
    if (tab.colunas[static_cast<size_t>(tab.pk.back())].tipo == "INTEGER") geradores_.push_back("GEN_" + tab.nome);
  }
  // Numbered generators fill up to n(200), whatever count the table loop produced.
  for (int i = 1; geradores_.size() < n(200); ++i) geradores_.push_back("GEN_NUMERACAO_" + std::to_string(i));

  // External functions (declared only; the server need not load them).
  {
    // Twenty declarations cycle through the five entries, with i/5+1 numbering each round: F_ABS1
    // to F_ROUND1, then F_ABS2 and so on. This count does not follow escala.
    struct F {
      const char* nome;
      const char* decl;
    };
    static const F fs[] = {
        {"F_ABS", "DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf'"},
        {"F_LOWER", "CSTRING(255) RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'IB_UDF_lower' MODULE_NAME 'ib_udf'"},
        {"F_SUBSTR", "CSTRING(255), SMALLINT, SMALLINT RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf'"},
        {"F_STRLEN", "CSTRING(32767) RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf'"},
        {"F_ROUND", "DOUBLE PRECISION RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_round' MODULE_NAME 'ib_udf'"},
    };
    for (int i = 0; i < 20; ++i) {
      const F& f = fs[i % 5];
      funcoes_.push_back({std::string(f.nome) + std::to_string(i / 5 + 1), f.decl});
    }
  }

  // Views: a selection of one table, or a child joined to its parent.
  for (int i = 0; visoes_.size() < n(100); ++i) {
    VisaoGerada v;
    // Of every five views, three select from one table and two join a foreign key's child to its
    // parent.
    if (i % 5 < 3) {
      v.tabela = r.faixa(0, nTabelas - 1);
    } else {
      v.estrangeira = r.faixa(0, static_cast<int>(estrangeiras_.size()) - 1);
      v.tabela = estrangeiras_[static_cast<size_t>(v.estrangeira)].tabela;
    }
    const TabelaGerada& tab = tabelas_[static_cast<size_t>(v.tabela)];
    v.nome = "VW_" + tab.nome + "_" + std::to_string(i + 1);
    // Columns start with the key, then up to six random draws add columns not yet listed. Repeated
    // draws add nothing, so there may be fewer. Parent columns take up to three such draws.
    v.colunas = tab.pk;
    for (int tent = 0; tent < 6; ++tent) {
      int c = r.faixa(0, static_cast<int>(tab.colunas.size()) - 1);
      if (std::find(v.colunas.begin(), v.colunas.end(), c) == v.colunas.end()) v.colunas.push_back(c);
    }
    if (v.estrangeira >= 0) {
      const auto& f = estrangeiras_[static_cast<size_t>(v.estrangeira)];
      const TabelaGerada& tp = tabelas_[static_cast<size_t>(f.pai)];
      for (int tent = 0; tent < 3; ++tent) {
        int c = r.faixa(0, static_cast<int>(tp.colunas.size()) - 1);
        if (std::find(v.colunasPai.begin(), v.colunasPai.end(), c) == v.colunasPai.end()) v.colunasPai.push_back(c);
      }
    }
    visoes_.push_back(v);
  }

  // Parameters: the area letter, then a name without further underscores.
  {
    static const char* const pals[] = {"DESCONTO", "LIMITE", "IMPRESSORA", "SERIE", "MODELO", "CAIXA", "ESTOQUE",
                                       "CREDITO", "COMISSAO", "MENSAGEM", "BACKUP", "EMAIL", "CONTABIL", "BOLETO",
                                       "ETIQUETA", "BALANCA", "GAVETA", "TEF", "NFCE", "SPED", "CUSTO", "PRECO",
                                       "PRAZO", "JUROS", "MULTA", "FOLHA", "PONTO", "FERIAS", "VENDA", "COMPRA"};
    static const char* const sufs[] = {"PADRAO", "MAXIMO", "MINIMO", "ATIVO", "AUTOMATICO", "PORTA", "TIPO",
                                       "CAMINHO", "QTDE", "DIAS", "VALOR", "USAR", "EXIGIR", "BLOQUEAR"};
    std::set<std::string> nomes;
    for (int i = 0; (int)parametros_.size() < kParametrosPorEmpresa; ++i) {
      int k = r.faixa(0, 99);
      // 35% go to G, 30% to T, 20% to F and 5% to H. The other 10% get area zero, and their names
      // take the PDV prefix instead of a letter and underscore.
      char area = k < 35 ? 'G' : k < 65 ? 'T' : k < 85 ? 'F' : k < 90 ? 'H' : 0;
      std::string base = std::string(pals[r.faixa(0, 29)]) + sufs[r.faixa(0, 13)];
      std::string nome = area ? std::string(1, area) + "_" + base : "PDV" + base;
      // The first parameter is always G_CONFIG in area G; the draws above are still taken for it.
      if (parametros_.empty()) {
        nome = "G_CONFIG";
        area = 'G';
      }
      // Unico keeps names distinct and numbers repeats, such as G_CAIXAPORTA2.
      nome = Unico(nomes, nome);
      bool legado = r.chance(50) && nome != "G_CONFIG";  // GPARAM keeps CONFIG in a column of its own
      parametros_.push_back({nome, area, legado});
    }
  }

  // A second Rng seeded from semente keeps the omission draws apart from the schema stream.
  geraOmissoes(semente ^ 0xF417A5ULL);
}

// The variant lacks 5% of the domains, tables, generators, functions and
// views, and 5% of the columns, keys, indices and foreign keys of the tables
// it keeps. The choice keeps it consistent: a table left out is referenced by
// no foreign key or view; a column left out belongs to no key, index, foreign
// key or view; a key left out is referenced by no foreign key; the columns of
// a domain left out are declared with the domain's type.
void Esquema::geraOmissoes(uint64_t semente) {
  // Uses its own stream, seeded from the value passed in.
  Rng r(semente);
  const size_t nT = tabelas_.size();
  auto todos = [](size_t n) {
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
  };
  // Marks `n` of the candidates, chosen at random.
  auto marca = [&r](std::vector<bool>& m, std::vector<int> candidatos, size_t n) {
    // marca shuffles a copy of the candidates and marks the first n. Fewer candidates than n
    // throws logic_error, for instance when nearly every table is a parent or appears in a view.
    r.embaralha(candidatos);
    if (candidatos.size() < n) throw std::logic_error("poucos candidatos para omitir");
    for (size_t i = 0; i < n; ++i) m[static_cast<size_t>(candidatos[i])] = true;
  };
  // Rounds down: 1,000 tables give 50, and 19 give 0.
  auto cinco = [](size_t n) { return n * 5 / 100; };

  // What is referenced.
  std::vector<bool> pai(nT, false), pkReferenciada(nT, false), emVisao(nT, false);
  // Only the flagged kinds of reference protect an object from omission below.
  std::vector<bool> unicaReferenciada(unicas_.size(), false);
  // usada starts with every key column marked, so no key column is ever omitted.
  std::vector<std::vector<bool>> usada(nT);
  for (size_t t = 0; t < nT; ++t) {
    usada[t].assign(tabelas_[t].colunas.size(), false);
    for (int c : tabelas_[t].pk) usada[t][static_cast<size_t>(c)] = true;
  }
  auto usa = [&](int t, const std::vector<int>& cs) {
    for (int c : cs) usada[static_cast<size_t>(t)][static_cast<size_t>(c)] = true;
  };
  // Parents, referenced keys and every column of a foreign key, unique key, index or view are
  // marked as in use, including the parent side of view joins.
  for (const auto& f : estrangeiras_) {
    pai[static_cast<size_t>(f.pai)] = true;
    if (f.unicaPai < 0)
      pkReferenciada[static_cast<size_t>(f.pai)] = true;
    else
      unicaReferenciada[static_cast<size_t>(f.unicaPai)] = true;
    usa(f.tabela, f.colunas);
  }
  for (const auto& u : unicas_) usa(u.tabela, u.colunas);
  for (const auto& ix : indices_) usa(ix.tabela, ix.colunas);
  for (const auto& v : visoes_) {
    emVisao[static_cast<size_t>(v.tabela)] = true;
    usa(v.tabela, v.colunas);
    if (v.estrangeira >= 0) {
      const auto& f = estrangeiras_[static_cast<size_t>(v.estrangeira)];
      emVisao[static_cast<size_t>(f.pai)] = true;
      usa(f.pai, v.colunasPai);
      usa(f.pai, f.unicaPai < 0 ? tabelas_[static_cast<size_t>(f.pai)].pk : unicas_[static_cast<size_t>(f.unicaPai)].colunas);
    }
  }

  // Only tables that are no parent and appear in no view may go. Their foreign keys as children
  // are dropped with them through porTabela.
  omTabela_.assign(nT, false);
  {
    std::vector<int> cand;
    for (size_t t = 0; t < nT; ++t)
      if (!pai[t] && !emVisao[t]) cand.push_back(static_cast<int>(t));
    marca(omTabela_, cand, cinco(nT));
  }

  omDominio_.assign(dominios_.size(), false);
  // Any domain may go; Script then writes its columns with the domain's base type.
  marca(omDominio_, todos(dominios_.size()), cinco(dominios_.size()));

  omColuna_.assign(nT, {});
  {
    std::vector<std::pair<int, int>> livres;
    size_t total = 0;
    for (size_t t = 0; t < nT; ++t) {
      // Sized for every table, omitted ones included, so Script and Conta can index it directly.
      omColuna_[t].assign(tabelas_[t].colunas.size(), false);
      if (omTabela_[t]) continue;
      total += tabelas_[t].colunas.size();
      for (size_t c = 0; c < tabelas_[t].colunas.size(); ++c)
        if (!usada[t][c]) livres.emplace_back(static_cast<int>(t), static_cast<int>(c));
    }
    std::vector<bool> m(livres.size(), false);
    // The count is 5% of all columns of kept tables, but only unused columns are candidates:
    // 15,000 kept columns give 750 chosen among the unused ones.
    marca(m, todos(livres.size()), cinco(total));
    for (size_t i = 0; i < livres.size(); ++i)
      if (m[i]) omColuna_[static_cast<size_t>(livres[i].first)][static_cast<size_t>(livres[i].second)] = true;
  }

  // Keys, indices and foreign keys of the kept tables; those of the tables
  // left out go with them.
  omPk_.assign(nT, false);
  {
    std::vector<int> cand;
    size_t mantidas = 0;
    for (size_t t = 0; t < nT; ++t) {
      if (omTabela_[t]) continue;
      ++mantidas;
      if (!pkReferenciada[t]) cand.push_back(static_cast<int>(t));
    }
    // Only primary keys that no foreign key references are candidates, and the count is 5% of the
    // kept tables.
    marca(omPk_, cand, cinco(mantidas));
    // Omitted tables then get their key marked too, so Conta and Script leave those keys out.
    for (size_t t = 0; t < nT; ++t) omPk_[t] = omPk_[t] || omTabela_[t];
  }
  // Objects of omitted tables are marked first. Then 5% of the kept objects are drawn among the
  // eligible ones.
  auto porTabela = [&](auto& om, const auto& objs, auto elegivel) {
    om.assign(objs.size(), false);
    std::vector<int> cand;
    size_t mantidos = 0;
    for (size_t i = 0; i < objs.size(); ++i) {
      if (omTabela_[static_cast<size_t>(objs[i].tabela)]) {
        om[i] = true;
        continue;
      }
      ++mantidos;
      if (elegivel(i)) cand.push_back(static_cast<int>(i));
    }
    std::vector<bool> m(objs.size(), false);
    marca(m, cand, cinco(mantidos));
    for (size_t i = 0; i < objs.size(); ++i) om[i] = om[i] || m[i];
  };
  // A unique key is eligible only when no foreign key targets it; indices and foreign keys are
  // always eligible.
  porTabela(omUnica_, unicas_, [&](size_t u) { return !unicaReferenciada[u]; });
  porTabela(omIndice_, indices_, [](size_t) { return true; });
  porTabela(omEstrangeira_, estrangeiras_, [](size_t) { return true; });

  omGerador_.assign(geradores_.size(), false);
  // Generators, functions and views are drawn from all of their kind.
  marca(omGerador_, todos(geradores_.size()), cinco(geradores_.size()));
  omFuncao_.assign(funcoes_.size(), false);
  marca(omFuncao_, todos(funcoes_.size()), cinco(funcoes_.size()));
  omVisao_.assign(visoes_.size(), false);
  marca(omVisao_, todos(visoes_.size()), cinco(visoes_.size()));
}

// With Referencia every object counts. With Falta5 each flagged object and every column of an
// omitted table is left out, so 1,000 tables give 950.
Contagem Esquema::Conta(Variante v) const {
  bool f = v == Variante::Falta5;
  auto conta = [&](const std::vector<bool>& om) {
    int n = 0;
    for (bool b : om)
      if (!f || !b) ++n;
    return n;
  };
  Contagem c;
  c.dominios = conta(omDominio_);
  c.tabelas = conta(omTabela_);
  for (size_t t = 0; t < tabelas_.size(); ++t) {
    if (f && omTabela_[t]) continue;
    for (size_t k = 0; k < tabelas_[t].colunas.size(); ++k)
      if (!f || !omColuna_[t][k]) ++c.colunas;
  }
  c.chavesPrimarias = conta(omPk_);
  c.chavesUnicas = conta(omUnica_);
  c.indices = conta(omIndice_);
  c.estrangeiras = conta(omEstrangeira_);
  c.geradores = conta(omGerador_);
  c.funcoes = conta(omFuncao_);
  c.visoes = conta(omVisao_);
  return c;
}

std::string Esquema::Script(Variante v) const {
  const bool f = v == Variante::Falta5;
  std::ostringstream s;
  s << "-- Synthetic schema (" << (f ? "5% of every kind of object left out" : "reference") << ").\n";
  // With AUTODDL OFF, DDL waits for each group's COMMIT. Domains are thus committed before tables
  // use them, tables before indices and foreign keys, and those before views.
  s << "SET AUTODDL OFF;\n\n";
  for (size_t d = 0; d < dominios_.size(); ++d) {
    if (f && omDominio_[d]) continue;
    const auto& dom = dominios_[d];
    s << "CREATE DOMAIN " << dom.nome << " AS " << dom.tipo;
    if (!dom.padrao.empty()) s << " " << dom.padrao;
    if (dom.notNull) s << " NOT NULL";
    if (!dom.check.empty()) s << " " << dom.check;
    s << ";\n";
  }
  s << "COMMIT;\n\n";

  auto lista = [&](const TabelaGerada& t, const std::vector<int>& cs) {
    std::vector<std::string> nomes;
    for (int c : cs) nomes.push_back(t.colunas[static_cast<size_t>(c)].nome);
    return Junta(nomes, ", ");
  };

  for (size_t t = 0; t < tabelas_.size(); ++t) {
    if (f && omTabela_[t]) continue;
    const auto& tab = tabelas_[t];
    s << "CREATE TABLE " << tab.nome << " (";
    bool primeira = true;
    for (size_t c = 0; c < tab.colunas.size(); ++c) {
      if (f && omColuna_[t][c]) continue;
      const auto& col = tab.colunas[c];
      // A column of an omitted domain takes the domain's base type. The domain's default, NOT NULL
      // and CHECK are lost, but the column's own ones are still written.
      bool semDominio = f && col.dominio >= 0 && omDominio_[static_cast<size_t>(col.dominio)];
      s << (primeira ? "\n  " : ",\n  ") << col.nome << " "
        << (semDominio ? dominios_[static_cast<size_t>(col.dominio)].tipo : col.tipo);
      if (!col.padrao.empty()) s << " " << col.padrao;
      if (col.notNull) s << " NOT NULL";
      primeira = false;
    }
    // The key clause always follows at least one column, since key columns are never omitted.
    if (!(f && omPk_[t])) {
      s << ",\n  ";
      if (!tab.nomePk.empty()) s << "CONSTRAINT " << tab.nomePk << " ";
      s << "PRIMARY KEY (" << lista(tab, tab.pk) << ")";
    }
    // Scans every unique key for each table.
    for (size_t u = 0; u < unicas_.size(); ++u) {
      if (unicas_[u].tabela != static_cast<int>(t) || (f && omUnica_[u])) continue;
      s << ",\n  ";
      if (!unicas_[u].nome.empty()) s << "CONSTRAINT " << unicas_[u].nome << " ";
      s << "UNIQUE (" << lista(tab, unicas_[u].colunas) << ")";
    }
    s << ");\n";
  }
  s << "COMMIT;\n\n";

  for (size_t i = 0; i < indices_.size(); ++i) {
    if (f && omIndice_[i]) continue;
    const auto& ix = indices_[i];
    const auto& tab = tabelas_[static_cast<size_t>(ix.tabela)];
    s << "CREATE" << (ix.unico ? " UNIQUE" : "") << (ix.descendente ? " DESCENDING" : "") << " INDEX " << ix.nome
      << " ON " << tab.nome << " (" << lista(tab, ix.colunas) << ");\n";
  }
  s << "COMMIT;\n\n";

  for (size_t i = 0; i < estrangeiras_.size(); ++i) {
    if (f && omEstrangeira_[i]) continue;
    const auto& fk = estrangeiras_[i];
    const auto& tf = tabelas_[static_cast<size_t>(fk.tabela)];
    const auto& tp = tabelas_[static_cast<size_t>(fk.pai)];
    // fk.colunas was built in the order of this key, so the two lists pair up by position.
    const auto& chave = fk.unicaPai < 0 ? tp.pk : unicas_[static_cast<size_t>(fk.unicaPai)].colunas;
    s << "ALTER TABLE " << tf.nome << " ADD ";
    if (!fk.nome.empty()) s << "CONSTRAINT " << fk.nome << " ";
    s << "FOREIGN KEY (" << lista(tf, fk.colunas) << ") REFERENCES " << tp.nome << " (" << lista(tp, chave) << ")";
    if (!fk.regraUpdate.empty()) s << " ON UPDATE " << fk.regraUpdate;
    if (!fk.regraDelete.empty()) s << " ON DELETE " << fk.regraDelete;
    s << ";\n";
  }
  s << "COMMIT;\n\n";

  for (size_t i = 0; i < geradores_.size(); ++i)
    if (!(f && omGerador_[i])) s << "CREATE GENERATOR " << geradores_[i] << ";\n";
  for (size_t i = 0; i < funcoes_.size(); ++i)
    if (!(f && omFuncao_[i])) s << "DECLARE EXTERNAL FUNCTION " << funcoes_[i].nome << " " << funcoes_[i].declaracao << ";\n";
  s << "COMMIT;\n\n";

  for (size_t i = 0; i < visoes_.size(); ++i) {
    if (f && omVisao_[i]) continue;
    const auto& vw = visoes_[i];
    const auto& tab = tabelas_[static_cast<size_t>(vw.tabela)];
    std::vector<std::string> nomes, exprs;
    std::set<std::string> usados;
    // View column names get A_ or B_ prefixes, are cut to 28 characters and numbered when
    // repeated, since both sides can share names such as CODEMPRESA.
    auto nomeVisao = [&usados](std::string n) {
      if (n.size() > 28) n.resize(28);
      return Unico(usados, n);
    };
    for (int c : vw.colunas) {
      nomes.push_back(nomeVisao("A_" + tab.colunas[static_cast<size_t>(c)].nome));
      exprs.push_back("A." + tab.colunas[static_cast<size_t>(c)].nome);
    }
    std::string origem = tab.nome + " A";
    if (vw.estrangeira >= 0) {
      const auto& fk = estrangeiras_[static_cast<size_t>(vw.estrangeira)];
      const auto& tp = tabelas_[static_cast<size_t>(fk.pai)];
      const auto& chave = fk.unicaPai < 0 ? tp.pk : unicas_[static_cast<size_t>(fk.unicaPai)].colunas;
      for (int c : vw.colunasPai) {
        nomes.push_back(nomeVisao("B_" + tp.colunas[static_cast<size_t>(c)].nome));
        exprs.push_back("B." + tp.colunas[static_cast<size_t>(c)].nome);
      }
      origem += " LEFT JOIN " + tp.nome + " B ON ";
      for (size_t k = 0; k < chave.size(); ++k) {
        if (k) origem += " AND ";
        // Joins each parent key column to the child's foreign key column at the same position.
        origem += "B." + tp.colunas[static_cast<size_t>(chave[k])].nome + " = A." + tab.colunas[static_cast<size_t>(fk.colunas[k])].nome;
      }
    }
    // Keeps only rows whose first key column is not null.
    s << "CREATE VIEW " << vw.nome << " (" << Junta(nomes, ", ") << ") AS\nSELECT " << Junta(exprs, ", ") << "\nFROM "
      << origem << "\nWHERE A." << tab.colunas[static_cast<size_t>(tab.pk[0])].nome << " IS NOT NULL;\n";
  }
  s << "COMMIT;\n";
  return s.str();
}

// Fixed complement tables, all typed with DCODEMPRESA, which must already exist when this script
// runs. kComplementos lists the same table names.
std::string ScriptComplemento() {
  return R"(-- Complement tables: key columns, and the columns the customer added.
CREATE TABLE TPRODCOMPL (CODEMPRESA DCODEMPRESA NOT NULL, CODPRD VARCHAR(30) NOT NULL,
  CAMPOLIVRE1 VARCHAR(60), CAMPOLIVRE2 NUMERIC(15,2), CONSTRAINT PKTPRDCOMPL PRIMARY KEY (CODPRD, CODEMPRESA));
CREATE TABLE TMOVCOMPL (IDMOV INTEGER NOT NULL, CODEMPRESA DCODEMPRESA NOT NULL,
  CAMPOLIVRE1 VARCHAR(60), CAMPOLIVRE2 DATE, CONSTRAINT PKTMOVCOMPL PRIMARY KEY (IDMOV, CODEMPRESA));
CREATE TABLE TMOVITENSCOMPL (CODEMPRESA DCODEMPRESA NOT NULL, IDMOV INTEGER NOT NULL, NSEQ INTEGER NOT NULL,
  CAMPOLIVRE1 VARCHAR(60), CAMPOLIVRE2 INTEGER, CONSTRAINT PKTMOVITENSCOMPL PRIMARY KEY (IDMOV, NSEQ, CODEMPRESA));
CREATE TABLE TLOTECOMPL (NUMLOTE VARCHAR(10) NOT NULL, SAFRA VARCHAR(4) NOT NULL, CODEMPRESA DCODEMPRESA NOT NULL,
  CAMPOLIVRE1 VARCHAR(60), CAMPOLIVRE2 VARCHAR(20), CONSTRAINT PKTLOTECOMPL PRIMARY KEY (NUMLOTE, SAFRA, CODEMPRESA));
CREATE TABLE FCFOCOMPL (CODEMPRESA DCODEMPRESA NOT NULL, CODCFO VARCHAR(15) NOT NULL,
  CAMPOLIVRE1 VARCHAR(60), CAMPOLIVRE2 VARCHAR(20), CONSTRAINT PKFCFOCOMPL PRIMARY KEY (CODCFO, CODEMPRESA));
CREATE TABLE FOBJETOSCOMPL (IDOBJETO INTEGER NOT NULL, CODEMPRESA DCODEMPRESA NOT NULL,
  CAMPOLIVRE1 VARCHAR(60), CAMPOLIVRE2 VARCHAR(20), CONSTRAINT PKFOBJETOSCOMPL PRIMARY KEY (IDOBJETO, CODEMPRESA));
CREATE TABLE TCNTCOMPL (IDCNT INTEGER NOT NULL, CODEMPRESA DCODEMPRESA NOT NULL,
  CAMPOLIVRE1 VARCHAR(60), CAMPOLIVRE2 VARCHAR(20), CONSTRAINT PK_TCNTCOMPL PRIMARY KEY (IDCNT, CODEMPRESA));
CREATE TABLE TVENDEDORCOMPL (CODVEN VARCHAR(16) NOT NULL, CODEMPRESA DCODEMPRESA NOT NULL,
  CAMPOLIVRE1 VARCHAR(60), CAMPOLIVRE2 VARCHAR(20), CONSTRAINT PK_TVENDEDORCOMPL PRIMARY KEY (CODVEN, CODEMPRESA));
CREATE TABLE TTRANSPCOMPL (CODTRANSP VARCHAR(5) NOT NULL, CODEMPRESA DCODEMPRESA NOT NULL,
  CAMPOLIVRE1 VARCHAR(60), CAMPOLIVRE2 VARCHAR(20), CONSTRAINT PK_TTRANSPCOMPL PRIMARY KEY (CODTRANSP, CODEMPRESA));
COMMIT;
)";
}

// ---------------------------------------------------------------------------
// Reference data

std::string Cp1252(const std::string& u) {
  // Decodes UTF-8 sequences of up to three bytes and maps each code point to one WIN1252 byte.
  std::string r;
  for (size_t i = 0; i < u.size();) {
    unsigned char c = static_cast<unsigned char>(u[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < u.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(u[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < u.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(u[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(u[i + 2]) & 0x3Fu);
      n = 3;
    } else {
      // Any other lead byte, a stray continuation byte, or a sequence cut short at the end gives
      // '?' and advances one byte. A four-byte character therefore yields four '?'.
      cp = '?';
      n = 1;
    }
    i += static_cast<size_t>(n);
    // Code points 0x00 to 0x7F and 0xA0 to 0xFF keep their value as the byte, so é (C3 A9) becomes
    // 0xE9. Four punctuation code points get their own bytes; anything else, including 0x80 to
    // 0x9F, becomes '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
      r += static_cast<char>(cp);
    else if (cp == 0x20AC)
      r += '\x80';
    else if (cp == 0x2013)
      r += '\x96';
    else if (cp == 0x201C)
      r += '\x93';
    else if (cp == 0x201D)
      r += '\x94';
    else
      r += '?';
  }
  return r;
}

namespace {

// Terms are written in UTF-8; Frase converts them.
const std::vector<std::string>& Termos() {
  static const std::vector<std::string> v = {
      "Código", "Descrição", "Preço", "Cálculo", "Emissão", "Número", "Situação", "Observação", "Alíquota",
      "Endereço", "Razão Social", "Inscrição", "Município", "Crédito", "Débito", "Referência", "Produção",
      "Conferência", "Promoção", "Comissão", "Vendedor", "Cliente", "Fornecedor", "Estoque", "Lote",
      "Validade", "Transportadora", "Nota Fiscal", "Série", "Duplicata", "Título", "Baixa", "Cheque",
      "Cartão", "Caixa", "Banco", "Conta Corrente", "Centro de Custo", "Plano de Contas", "Orçamento",
      "Pedido", "Devolução", "Troca", "Garantia", "Ordem de Serviço", "Manutenção", "Convênio", "Adiantamento",
      "Funcionário", "Cargo", "Setor", "Folha de Pagamento", "Férias", "Ponto", "Evento", "Rateio", "Índice",
      "Moeda", "Cotação", "Região", "Rota", "Entrega", "Veículo", "Romaneio", "Inventário", "Requisição"};
  return v;
}

std::string Frase(Rng& r, int palavras, bool apostrofo = false) {
  std::string s;
  for (int i = 0; i < palavras; ++i) {
    // Positions 1, 4, 7 and so on use " de ", so three words read "A de B C".
    if (i) s += i % 3 == 1 ? " de " : " ";
    s += r.um(Termos());
  }
  // Adds a literal apostrophe; Frase's results are only passed as bound parameter values.
  if (apostrofo) s += " d'Água";
  return Cp1252(s);
}

// Prepares the statement once. Each call binds the listed values to parameters 0, 1, ... and
// executes, so the list length must match the placeholders.
struct Insercao {
  db::Consulta q;
  Insercao(db::Conexao& cx, const std::string& sql) : q(cx, sql) {}
  void operator()(std::initializer_list<db::Valor> vs) {
    int i = 0;
    for (const auto& v : vs) q.define(i++, v);
    q.executa();
  }
};

const char* const kComplementos[] = {"TPRODCOMPL", "FOBJETOSCOMPL", "FCFOCOMPL", "TLOTECOMPL", "TMOVCOMPL",
                                     "TMOVITENSCOMPL", "TCNTCOMPL", "TVENDEDORCOMPL", "TTRANSPCOMPL"};

// A draw below pctUsuario gives "U", the next 40 values give NULL, and the rest give sistema.
// Dono(r, 0) is therefore 40% NULL and 60% "S".
db::Valor Dono(Rng& r, int pctUsuario, const char* sistema = "S") {
  int k = r.faixa(0, 99);
  if (k < pctUsuario) return std::string("U");
  if (k < pctUsuario + 40) return std::monostate{};
  return std::string(sistema);
}

}  // namespace

void PreencheReferencia(const std::string& base, const Esquema& e) {
  // Uses its own fixed seed, so the rows depend on the schema only through the table and parameter
  // lists it passes in.
  Rng r(0xDADA5ULL);
  db::ParametrosConexao p;
  p.database = base;
  db::Conexao cx(p);
  cx.abre();

  cx.executa("INSERT INTO GDIVERSOS (VERSAO_BASE, DATA_ATUALIZACAO) VALUES ('05.12.03', '2024-06-01')");
  {
    Insercao ins(cx, "INSERT INTO GEMPRESA (CODEMPRESA, NOME) VALUES (?, ?)");
    for (int c = 1; c <= kEmpresas; ++c) ins({int64_t{c}, Cp1252("Empresa de Demonstração " + std::to_string(c))});
  }

  // Report dictionary: a few hundred tables; 30,000 fields. The maker ships
  // system rows only (owner NULL or 'S'), apart from the complement fields.
  const auto& tabs = e.tabelas();
  {
    Insercao ins(cx, "INSERT INTO RB_TABLE (TABLE_NAME, TABLE_ALIAS, OWNER) VALUES (?, ?, ?)");
    // Inserts the first 380 generated tables, or fewer if the schema is smaller, plus 20 report
    // views.
    for (size_t i = 0; i < std::min<size_t>(380, tabs.size()); ++i)
      ins({tabs[i].nome, Frase(r, 2, r.chance(1)), Dono(r, 0)});
    for (int i = 1; i <= 20; ++i) ins({"VIEW_RELATORIO" + std::to_string(i), Frase(r, 3), Dono(r, 0)});
  }
  {
    Insercao ins(cx,
                 "INSERT INTO RB_FIELD (TABLE_NAME, FIELD_NAME, FIELD_ALIAS, DATATYPE, SELECTABLE, SEARCHABLE, "
                 "SORTABLE, AUTOSEARCH, MANDATORY, OWNER) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Gives "T" with the given chance, otherwise "F".
    auto tf = [&](int pct) { return std::string(r.chance(pct) ? "T" : "F"); };
    int n = 0;
    auto campo = [&](const std::string& tabela, const std::string& campo, const std::string& tipo, db::Valor dono) {
      ins({tabela, campo, Frase(r, 2, r.chance(1)), tipo, tf(90), tf(60), tf(70), tf(10), tf(15), dono});
      ++n;
    };
    // The customer's complement fields.
    for (const char* t : kComplementos) {
      // The nine complement tables give 18 user-owned fields and the views give 500 more, so n
      // enters the table loop at 518.
      campo(t, "CAMPOLIVRE1", "dtString", std::string("U"));
      campo(t, "CAMPOLIVRE2", "dtString", std::string("U"));
    }
    for (int i = 1; i <= 20; ++i)
      for (int k = 1; k <= 25; ++k)
        campo("VIEW_RELATORIO" + std::to_string(i), "CAMPO" + std::to_string(k), "dtString", Dono(r, 0));
    for (const auto& t : tabs) {
      for (const auto& c : t.colunas) {
        // The break ends only the current table's loop; each later table breaks at once.
        if (n >= 30000) break;
        campo(t.nome, c.nome, c.tipoRelatorio, Dono(r, 0));
      }
    }
    // If the columns run out below 30,000, rounds of CALCULADOk fields over every table fill the
    // rest.
    for (int k = 1; n < 30000; ++k)
      for (const auto& t : tabs) {
        if (n >= 30000) break;
        campo(t.nome, "CALCULADO" + std::to_string(k), "dtFloat", Dono(r, 0));
      }
  }

  // Access options: 3,000 over six subsystems, with profiles and grants.
  static const char* const sistemas[] = {"G", "T", "F", "H", "C", "E"};
  {
    Insercao ins(cx,
                 "INSERT INTO GOPCOESACESSO (SISTEMA, CODOPCAO, CODPAI, DESCRICAO, CODIGO, PROPRIETARIO) "
                 "VALUES (?, ?, ?, ?, ?, ?)");
    static const char* const financeiras[] = {"MN_BAIXARLANC", "MN_ALTERARLANC", "MN_INCLUIRLANC",
                                              "MN_EXCLUIRLANC", "MN_CANCELARLANC", "MN_ESTORNARLANC"};
    int codigo = 0;
    // Six fixed finance options take codes 1 to 6.
    for (const char* f : financeiras) ins({std::string("F"), std::string(f), std::string("MN_LANCAMENTOS"), Frase(r, 2), int64_t{++codigo}, std::string("P")});
    std::set<std::string> usados;
    while (codigo < 3000) {
      std::string sis = sistemas[r.faixa(0, 5)];
      // Putting the system letter before Unico keeps codes unique per system, and the letter is
      // then stripped: GMN_CAIXA12 becomes MN_CAIXA12. faixa(0, 71) covers the 72 table words.
      std::string cod = Unico(usados, sis + "MN_" + PalavrasTabela()[static_cast<size_t>(r.faixa(0, 71))] +
                                          std::to_string(r.faixa(1, 99)));
      cod = cod.substr(sis.size());
      int k = r.faixa(0, 99);
      // Owners split 4% "U", 20% NULL, 6% "S" and 70% "P".
      db::Valor dono = k < 4 ? db::Valor(std::string("U")) : k < 24 ? db::Valor(std::monostate{}) : k < 30 ? db::Valor(std::string("S")) : db::Valor(std::string("P"));
      ins({sis, cod, "MN_MENU" + std::to_string(r.faixa(1, 40)), Frase(r, 3, r.chance(1)), int64_t{++codigo}, dono});
    }
  }
  {
    Insercao perfil(cx, "INSERT INTO GPERFIL (SISTEMA, CODPERFIL, DESCRICAO) VALUES (?, ?, ?)");
    for (const char* s : sistemas)
      for (const char* p : {"ADMIN", "GERENTE", "OPERADOR", "CONSULTA"}) perfil({std::string(s), std::string(p), Frase(r, 2)});
    Insercao grant(cx, "INSERT INTO GPERFILACESSO (SISTEMA, CODPERFIL, CODOPCAO, CONTROLE) VALUES (?, ?, ?, ?)");
    // The first 600 options are read in full, and the cursor is closed at the end of its block
    // before grants are inserted on the same connection. Each option gets four grants, 2,400 rows
    // in all.
    db::Consulta q(cx, "SELECT SISTEMA, CODOPCAO FROM GOPCOESACESSO WHERE CODIGO <= 600");
    std::vector<std::pair<std::string, std::string>> ops;
    {
      db::Cursor c = q.abre();
      while (c.proxima()) ops.emplace_back(c.texto(0), c.texto(1));
    }
    for (auto& [s, o] : ops)
      for (const char* p : {"ADMIN", "GERENTE", "OPERADOR", "CONSULTA"}) grant({s, std::string(p), o, int64_t{r.faixa(100, 9999)}});
  }

  // Print actions (some linked to reports), point-of-sale actions and keys,
  // document models.
  {
    Insercao ins(cx, "INSERT INTO GACOESIMP (CODEMPRESA, CODACAO, DESCRICAO, SISTEMA, MOVIMENTO) VALUES (?, ?, ?, ?, ?)");
    Insercao rel(cx, "INSERT INTO GACOESREL (CODACAO, CODREL) VALUES (?, ?)");
    for (int i = 1; i <= 300; ++i) {
      std::string cod = "ACAO" + std::to_string(1000 + i);
      int k = r.faixa(0, 99);
      // MOVIMENTO splits 70% F, 20% NULL and 10% T. Every seventh action also links to a report,
      // 42 in all.
      db::Valor mov = k < 70 ? db::Valor(std::string("F")) : k < 90 ? db::Valor(std::monostate{}) : db::Valor(std::string("T"));
      ins({int64_t{1}, cod, Frase(r, 3, r.chance(1)), std::string(sistemas[r.faixa(0, 5)]), mov});
      if (i % 7 == 0) rel({cod, "REL" + std::to_string(i)});
    }
  }
  {
    Insercao ins(cx, "INSERT INTO TPDVACOES (CODACAO, DESCRICAO, TECLA_DEF, NOMETECLA_DEF) VALUES (?, ?, ?, ?)");
    Insercao tecla(cx, "INSERT INTO TPDVTECLAS (CODACAO, TECLA) VALUES (?, ?)");
    for (int i = 1; i <= 150; ++i) {
      std::string cod = "PDV" + std::to_string(100 + i);
      // Keys F1 to F12 get TECLA_DEF 112 to 123. Every fifth action also gets a TPDVTECLAS row.
      int f = r.faixa(1, 12);
      ins({cod, Frase(r, 2, r.chance(1)), std::to_string(111 + f), std::string("F").append(std::to_string(f))});
      if (i % 5 == 0) tecla({cod, std::string("F").append(std::to_string(f))});
    }
  }
  {
    Insercao ins(cx, "INSERT INTO TMODELODOC (CODMOD, DESCRICAO) VALUES (?, ?)");
    for (int i = 1; i <= 80; ++i) {
      char cod[8];
      // Two-digit codes from 01 to 80.
      std::snprintf(cod, sizeof cod, "%02d", i);
      ins({std::string(cod), Frase(r, 3, r.chance(3))});
    }
  }

  // Parameters: every parameter for every company.
  {
    Insercao ins(cx,
                 "INSERT INTO GPARAMETROS (CODEMPRESA, PARAMETRO, MENUPAI, ORDEM, PARVALOR, PARDESCRICAO, PARTIPO, "
                 "PARLISTA, PAROPCOES, PARTABELAPESQ, PARCAMPOS, PARCAMPORET, PARCAMPODISPLAY, PARCAMPOWHERE, "
                 "PARHELP, PARMEMO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto& ps = e.parametros();
    static const char* const tipos[] = {"L", "N", "T", "C", "D", "P"};
    for (int emp = 1; emp <= kEmpresas; ++emp) {
      // Re-seeding for every company repeats the types, order, help and descriptions. Parameter
      // values come from r, so they differ between companies.
      Rng rp(0xBA5EULL);  // the same descriptions for every company
      for (size_t i = 0; i < ps.size(); ++i) {
        const auto& par = ps[i];
        std::string tipo = tipos[rp.faixa(0, 5)];
        bool pesquisa = tipo == "P";
        std::string ajuda = Frase(rp, rp.faixa(20, 60), rp.chance(2));
        char ordem[16];
        // Order restarts every 50 parameters, matching MENU_<i/50+1>: i = 0 gives 0010, i = 49
        // gives 0500, and i = 50 gives 0010 under MENU_2.
        std::snprintf(ordem, sizeof ordem, "%04zu", (i % 50) * 10 + 10);
        // 4% get an empty order.
        db::Valor vOrdem = rp.chance(96) ? db::Valor(std::string(ordem)) : db::Valor(std::string(""));
        // Type L gets "S" or "N"; every other type gets a number from 0 to 500 as text.
        db::Valor valor = tipo == "L" ? db::Valor(std::string(r.chance(50) ? "S" : "N")) : db::Valor(std::to_string(r.faixa(0, 500)));
        ins({int64_t{emp}, par.nome, "MENU_" + std::to_string(i / 50 + 1), vOrdem, valor, Frase(rp, 4, rp.chance(1)),
             tipo, tipo == "L" ? db::Valor(std::string("S;N")) : db::Valor(std::monostate{}),
             rp.chance(10) ? db::Valor(std::string("I")) : db::Valor(std::string("")),
             pesquisa ? db::Valor(tabs[i % tabs.size()].nome) : db::Valor(std::monostate{}),
             pesquisa ? db::Valor(std::string("CODIGO;DESCRICAO")) : db::Valor(std::monostate{}),
             pesquisa ? db::Valor(std::string("CODIGO")) : db::Valor(std::monostate{}),
             pesquisa ? db::Valor(std::string("DESCRICAO")) : db::Valor(std::monostate{}),
             pesquisa ? db::Valor(std::string("ATIVO = 'S'")) : db::Valor(std::monostate{}), db::Memo{ajuda},
             par.nome == "G_CONFIG" ? db::Valor(db::Memo{"[GERAL]\r\nModo=1\r\n"}) : db::Valor(std::monostate{})});
      }
    }
  }

  // Generic messages.
  {
    Insercao ins(cx, "INSERT INTO GMSG (CODMSG, PROBLEMA, SOLUCAO, TIPOMSG, PROPRIETARIO) VALUES (?, ?, ?, ?, ?)");
    for (int i = 1; i <= 1000; ++i) {
      int k = r.faixa(0, 99);
      db::Valor dono = k < 5 ? db::Valor(std::string("U")) : k < 15 ? db::Valor(std::monostate{}) : db::Valor(std::string("S"));
      static const char* const tipos[] = {"E", "A", "I"};
      ins({int64_t{i}, Frase(r, r.faixa(5, 11), r.chance(2)), Frase(r, r.faixa(6, 11)), std::string(tipos[r.faixa(0, 2)]), dono});
    }
  }
  cx.fecha();
}

std::string ScriptLegado(const Esquema& e) {
  // Only legacy parameters with an area letter are used, with the two-character prefix removed:
  // T_CAIXAPORTA becomes column CAIXAPORTA in TPARAM.
  std::map<char, std::vector<std::string>> cols;
  for (const auto& p : e.parametros())
    if (p.area && p.legado) cols[p.area].push_back(p.nome.substr(2));
  std::ostringstream s;
  s << "-- Legacy per-area parameter tables of an old customer database.\n";
  for (char a : {'T', 'G', 'F', 'H'}) {
    s << "CREATE TABLE " << a << "PARAM (";
    // GPARAM starts with CODEMPRESA and CONFIG, whose trailing comma comes before the first
    // parameter column.
    if (a == 'G') s << "\n  CODEMPRESA DCODEMPRESA NOT NULL,\n  CONFIG BLOB SUB_TYPE 1 SEGMENT SIZE 80,";
    for (size_t i = 0; i < cols[a].size(); ++i) s << (i ? "," : "") << "\n  " << cols[a][i] << " VARCHAR(40)";
    s << ");\n";
  }
  s << "COMMIT;\n";
  return s.str();
}

void PreencheAplicacao(const std::string& base, const Esquema& e) {
  Rng r(0x1E6AD0ULL);
  db::ParametrosConexao p;
  p.database = base;
  db::Conexao cx(p);
  cx.abre();
  {
    Insercao ins(cx, "INSERT INTO GEMPRESA (CODEMPRESA, NOME) VALUES (?, ?)");
    for (int c = 1; c <= kEmpresas; ++c) ins({int64_t{c}, Cp1252("Empresa do Cliente " + std::to_string(c))});
  }
  // Rebuilds the same column lists as ScriptLegado, in the same order, so the INSERT matches those
  // tables.
  std::map<char, std::vector<std::string>> cols;
  for (const auto& par : e.parametros())
    if (par.area && par.legado) cols[par.area].push_back(par.nome.substr(2));
  for (char a : {'T', 'G', 'F', 'H'}) {
    std::string nomes, marcas;
    for (size_t i = 0; i < cols[a].size(); ++i) {
      nomes += (i ? ", " : "") + cols[a][i];
      marcas += i ? ", ?" : "?";
    }
    // GPARAM gets one row per company with a CONFIG memo; each other table gets one row.
    int linhas = a == 'G' ? kEmpresas : 1;
    std::string sql = std::string("INSERT INTO ") + a + "PARAM (" + (a == 'G' ? "CODEMPRESA, CONFIG, " : "") + nomes +
                      ") VALUES (" + (a == 'G' ? "?, ?, " : "") + marcas + ")";
    db::Consulta q(cx, sql);
    for (int l = 1; l <= linhas; ++l) {
      int k = 0;
      if (a == 'G') {
        q.define(k++, int64_t{l});
        q.define(k++, db::Memo{"[GERAL]\r\nEmpresa=" + std::to_string(l) + "\r\n"});
      }
      // Each column gets "S" or a number from 0 to 90 as text.
      for (size_t i = 0; i < cols[a].size(); ++i) q.define(k++, std::string(r.chance(50) ? "S" : std::to_string(r.faixa(0, 90))));
      q.executa();
    }
  }
  cx.fecha();
}

Contagem ContaCatalogo(const std::string& base) {
  db::ParametrosConexao p;
  p.database = base;
  db::Conexao cx(p);
  cx.abre();
  // A missing value counts as zero.
  auto n = [&](const char* sql) { return static_cast<int>(std::stoll(cx.valorTexto(sql).value_or("0"))); };
  const char* tabelas =
      "FROM RDB$RELATIONS R WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL";
  Contagem c;
  // Columns declared with a plain type get engine-made domains named RDB$..., which are excluded
  // so only declared domains count.
  c.dominios = n("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$SYSTEM_FLAG <> 1 AND RDB$FIELD_NAME NOT LIKE 'RDB$%'");
  // Counts every user table, including the application, complement and legacy ones that Conta does
  // not count.
  c.tabelas = n((std::string("SELECT COUNT(*) ") + tabelas).c_str());
  c.colunas = n((std::string("SELECT COUNT(*) FROM RDB$RELATION_FIELDS F WHERE F.RDB$RELATION_NAME IN "
                             "(SELECT R.RDB$RELATION_NAME ") + tabelas + ")").c_str());
  c.chavesPrimarias = n("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS R ON "
                        "R.RDB$RELATION_NAME = C.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                        "AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
  c.chavesUnicas = n("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS R ON "
                     "R.RDB$RELATION_NAME = C.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                     "AND C.RDB$CONSTRAINT_TYPE = 'UNIQUE'");
  c.estrangeiras = n("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS R ON "
                     "R.RDB$RELATION_NAME = C.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                     "AND C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'");
  // Indices that back a constraint are left out, so only secondary ones are counted.
  c.indices = n("SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = "
                "I.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM "
                "RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)");
  c.geradores = n("SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
  c.funcoes = n("SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
  c.visoes = n("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL");
  cx.fecha();
  return c;
}

// Puts every count on one line, in the same order for expected and catalog figures.
std::string Resumo(const Contagem& c) {
  std::ostringstream s;
  s << c.dominios << " domínios, " << c.tabelas << " tabelas, " << c.colunas << " colunas, " << c.chavesPrimarias
    << " chaves primárias, " << c.chavesUnicas << " únicas, " << c.indices << " índices secundários, "
    << c.estrangeiras << " chaves externas, " << c.geradores << " geradores, " << c.funcoes << " funções, "
    << c.visoes << " visões";
  return s.str();
}

}  // namespace zyl::bench
