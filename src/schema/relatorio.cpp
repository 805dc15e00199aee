#include "schema/relatorio.h"

#include <functional>
#include <future>
#include <map>
#include <unordered_map>

#include "schema/estrutura.h"
#include "schema/nomes.h"

namespace zyl::schema {

namespace {

// ---------------------------------------------------------------------------
// Bulk reads of one catalogue. Every query is run once on each database.

// Every type (domains, and the implicit ones of columns).
constexpr const char* kTipos =
    "SELECT RDB$FIELD_NAME, RDB$SYSTEM_FLAG, RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_SCALE, "
    "RDB$CHARACTER_LENGTH, RDB$FIELD_PRECISION, RDB$SEGMENT_LENGTH, RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, "
    "RDB$DIMENSIONS, RDB$COMPUTED_SOURCE, RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, RDB$VALIDATION_SOURCE FROM RDB$FIELDS";
constexpr const char* kRelacoes =
    "SELECT RDB$RELATION_NAME, IIF(RDB$VIEW_BLR IS NULL, 0, 1), COALESCE(RDB$RELATION_TYPE, 0), RDB$VIEW_SOURCE "
    "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
// Columns of user tables and views (those of views are left out after).
constexpr const char* kCampos =
    "SELECT RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$FIELD_SOURCE, RDB$COLLATION_ID, RDB$IDENTITY_TYPE, "
    "RDB$NULL_FLAG, RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
constexpr const char* kSegmentos = "SELECT RDB$INDEX_NAME, RDB$FIELD_NAME, RDB$FIELD_POSITION FROM RDB$INDEX_SEGMENTS";
constexpr const char* kIndices =
    "SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$EXPRESSION_SOURCE FROM RDB$INDICES I JOIN "
    "RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND "
    "NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)";
constexpr const char* kRestricoes =
    "SELECT C.RDB$CONSTRAINT_NAME, C.RDB$CONSTRAINT_TYPE, C.RDB$RELATION_NAME, C.RDB$INDEX_NAME, "
    "U.RDB$RELATION_NAME, U.RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS R ON "
    "R.RDB$RELATION_NAME = C.RDB$RELATION_NAME LEFT JOIN RDB$REF_CONSTRAINTS F ON F.RDB$CONSTRAINT_NAME = "
    "C.RDB$CONSTRAINT_NAME LEFT JOIN RDB$RELATION_CONSTRAINTS U ON U.RDB$CONSTRAINT_NAME = F.RDB$CONST_NAME_UQ "
    "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND C.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN "
    "KEY')";
constexpr const char* kVerificacoes =
    "SELECT C.RDB$CONSTRAINT_NAME, C.RDB$RELATION_NAME, (SELECT FIRST 1 T.RDB$TRIGGER_SOURCE FROM "
    "RDB$CHECK_CONSTRAINTS K JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = K.RDB$TRIGGER_NAME WHERE "
    "K.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS R ON "
    "R.RDB$RELATION_NAME = C.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND "
    "C.RDB$CONSTRAINT_TYPE = 'CHECK'";
constexpr const char* kGeradores =
    "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
constexpr const char* kFuncoes =
    "SELECT RDB$FUNCTION_NAME, IIF(RDB$MODULE_NAME IS NULL, 0, 1), RDB$FUNCTION_SOURCE FROM RDB$FUNCTIONS WHERE "
    "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL";
constexpr const char* kProcedimentos =
    "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
    "AND RDB$PACKAGE_NAME IS NULL";
constexpr const char* kGatilhos =
    "SELECT T.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS T WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 "
    "AND NOT EXISTS (SELECT 1 FROM RDB$CHECK_CONSTRAINTS K WHERE K.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME)";
constexpr const char* kPacotes =
    "SELECT RDB$PACKAGE_NAME, RDB$PACKAGE_HEADER_SOURCE FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
constexpr const char* kExcecoes =
    "SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";

// One row: its columns as text, names without their padding, source texts
// with every run of blanks and line breaks made one blank; NULL is "?".
using Linha = std::vector<std::string>;

std::string Normaliza(const std::string& texto) {
  std::string r;
  bool branco = false;
  for (char ch : texto) {
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      branco = !r.empty();
      continue;
    }
    if (branco) r += ' ';
    branco = false;
    r += ch;
  }
  return r;
}

// Reads every row of `sql`; the columns from `fontes` on are source texts,
// the others names and numbers.
void Le(db::Conexao& base, const char* sql, int fontes, const std::function<void(const Linha&)>& usa) {
  db::Consulta q(base, sql);
  db::Cursor c = q.abre();
  const int n = c.colunas();
  Linha l(n);
  while (c.proxima()) {
    for (int i = 0; i < n; ++i) {
      if (c.nulo(i))
        l[i].assign(1, '?');
      else
        l[i] = i >= fontes ? Normaliza(c.texto(i)) : SemBrancos(c.texto(i));
    }
    usa(l);
  }
}

// An object of one kind: how it is shown, and the facets compared.
struct Objeto {
  std::string exibe;
  std::vector<std::string> facetas;
};
using Mapa = std::map<std::string, Objeto>;  // by the key that matches it across databases

// The report under construction: kinds in the order they were added.
class Relatorio {
 public:
  // Reports the objects of `ref` missing in `alvo` under `ausentes`, and
  // those present whose facet i differs under `diferentes[i]` (nullptr: not
  // reported). `ignora` skips objects (by key) that are not to be reported.
  void Compara(const Mapa& ref, const Mapa& alvo, const char* ausentes, std::vector<const char*> diferentes,
               const std::function<bool(const std::string&)>& ignora = nullptr) {
    std::vector<std::string> faltam;
    std::vector<std::vector<std::string>> outros(diferentes.size());
    for (const auto& [chave, obj] : ref) {
      if (ignora && ignora(chave)) continue;
      auto it = alvo.find(chave);
      if (it == alvo.end()) {
        faltam.push_back(obj.exibe);
        continue;
      }
      for (size_t i = 0; i < diferentes.size() && i < obj.facetas.size(); ++i)
        if (diferentes[i] && obj.facetas[i] != it->second.facetas[i]) outros[i].push_back(obj.exibe);
    }
    Adiciona(ausentes, faltam);
    for (size_t i = 0; i < diferentes.size(); ++i)
      if (diferentes[i]) Adiciona(diferentes[i], outros[i]);
  }

  std::vector<std::string> Linhas() const {
    if (linhas_.empty()) return {"Nenhuma diferença de estrutura entre a referência e a base."};
    std::vector<std::string> r = {"Diferenças de estrutura entre a referência e a base:"};
    r.insert(r.end(), linhas_.begin(), linhas_.end());
    return r;
  }

 private:
  void Adiciona(const char* tipo, const std::vector<std::string>& nomes) {
    if (nomes.empty()) return;
    std::string l = std::string("  ") + tipo + " (" + std::to_string(nomes.size()) + "): ";
    for (size_t i = 0; i < nomes.size(); ++i) l += (i ? ", " : "") + nomes[i];
    linhas_.push_back(l);
  }
  std::vector<std::string> linhas_;
};

// Everything read from one database.
struct Catalogo {
  Mapa dominios, tabelas, visoes, campos, chaves, indices, externas, geradores, udfs, verificacoes, procedimentos,
      gatilhos, psql, pacotes, excecoes;
};

// Names and sources, one object per row: key and shown name = column 0,
// facet = column 1 (if any).
void PorNome(db::Conexao& base, const char* sql, Mapa& m) {
  Le(base, sql, 1, [&](const Linha& l) { m[l[0]] = Objeto{l[0], {l.size() > 1 ? l[1] : ""}}; });
}

std::string Junta(const Linha& l, size_t de, size_t ate) {
  std::string r;
  for (size_t i = de; i < ate; ++i) r += l[i] + "|";
  return r;
}

Catalogo LeCatalogo(db::Conexao& base) {
  Catalogo c;
  // Types by name: descriptor with dimensions, character set, collation and
  // computed expression. User domains also with their NOT NULL, default and
  // CHECK.
  std::unordered_map<std::string, std::string> tipos;
  Le(base, kTipos, 11, [&](const Linha& l) {
    std::string& tipo = tipos[l[0]];
    tipo = Junta(l, 2, 12);
    if (l[1] != "1" && l[0].rfind("RDB$", 0) != 0)
      c.dominios[l[0]] = Objeto{l[0], {tipo + Junta(l, 12, l.size())}};
  });
  Le(base, kRelacoes, 3, [&](const Linha& l) {
    if (l[1] == "0")
      c.tabelas[l[0]] = Objeto{l[0], {l[2]}};
    else
      c.visoes[l[0]] = Objeto{l[0], {l[3]}};
  });
  // Facets of a column: its type (the domain, or the type's descriptor with
  // the column's collation and identity), its own NOT NULL, its own default.
  Le(base, kCampos, 6, [&](const Linha& l) {
    if (!c.tabelas.count(l[0])) return;
    std::string tipo = l[2];
    if (tipo.rfind("RDB$", 0) == 0) {
      auto it = tipos.find(l[2]);
      tipo = (it == tipos.end() ? std::string() : it->second) + l[3] + "|" + l[4];
    }
    c.campos[l[0] + '\0' + l[1]] = Objeto{l[0] + "." + l[1], {tipo, l[5] == "1" ? "1" : "0", l[6]}};
  });
  std::unordered_map<std::string, std::vector<std::string>> porIndice;
  Le(base, kSegmentos, 3, [&](const Linha& l) {
    auto& v = porIndice[l[0]];
    const size_t pos = l[2] == "?" ? v.size() : std::stoul(l[2]);
    if (v.size() <= pos) v.resize(pos + 1);
    v[pos] = l[1];
  });
  auto campos = [&](const std::string& indice) {
    auto it = porIndice.find(indice);
    std::string r;
    if (it != porIndice.end())
      for (size_t i = 0; i < it->second.size(); ++i) r += (i ? "," : "") + it->second[i];
    return r;
  };
  Le(base, kIndices, 2, [&](const Linha& l) {
    c.indices[l[0]] = Objeto{l[0], {l[1] + "(" + (l[2] != "?" ? l[2] : campos(l[0])) + ")"}};
  });
  // Keys and foreign keys with names the server generated are matched by
  // their table and columns, the others by name.
  Le(base, kRestricoes, 6, [&](const Linha& l) {
    const bool externa = l[1] == "FOREIGN KEY";
    const std::string definicao = externa ? l[2] + "(" + campos(l[3]) + ") -> " + l[4] + "(" + campos(l[5]) + ")"
                                          : l[1] + " " + l[2] + "(" + campos(l[3]) + ")";
    const bool gerado = NomeGerado(l[0]);
    Objeto o{gerado ? definicao : l[0], {definicao}};
    (externa ? c.externas : c.chaves)[gerado ? "\x01" + definicao : l[0]] = o;
  });
  Le(base, kVerificacoes, 2, [&](const Linha& l) {
    const std::string definicao = l[1] + ": " + l[2];
    if (NomeGerado(l[0]))
      c.verificacoes["\x01" + definicao] = Objeto{definicao, {definicao}};
    else
      c.verificacoes[l[0]] = Objeto{l[0], {definicao}};
  });
  Le(base, kGeradores, 1, [&](const Linha& l) { c.geradores[l[0]] = Objeto{l[0], {}}; });
  Le(base, kFuncoes, 2, [&](const Linha& l) { (l[1] == "1" ? c.udfs : c.psql)[l[0]] = Objeto{l[0], {l[2]}}; });
  PorNome(base, kProcedimentos, c.procedimentos);
  PorNome(base, kGatilhos, c.gatilhos);
  PorNome(base, kPacotes, c.pacotes);
  PorNome(base, kExcecoes, c.excecoes);
  return c;
}

// Generators of the form the server names its own (RDB$n, SQL$n), which the
// generator step does not create either.
bool GeradorDoServidor(const std::string& nome) {
  return (nome.rfind("RDB$", 0) == 0 || nome.rfind("SQL$", 0) == 0) && nome.size() > 4 &&
         nome[4] >= '0' && nome[4] <= '9';
}

}  // namespace

std::vector<std::string> RelatorioDiferencas(run::Servicos& s) {
  // The two catalogues are read at the same time, each on its own
  // connection.
  auto referencia = std::async(std::launch::async, [&s] { return LeCatalogo(s.Database1); });
  const Catalogo alvo = LeCatalogo(s.Database2);
  const Catalogo ref = referencia.get();
  Relatorio r;
  r.Compara(ref.dominios, alvo.dominios, "Domínios ausentes", {"Domínios com outra definição"});
  r.Compara(ref.tabelas, alvo.tabelas, "Tabelas ausentes", {"Tabelas de outro tipo"});
  // The columns of a missing table go with it; the complement tables hold
  // the customer's own columns and never receive the reference's.
  r.Compara(ref.campos, alvo.campos, "Campos ausentes",
            {"Campos com outro tipo", "Campos com outra nulidade", "Campos com outro valor padrão"},
            [&](const std::string& chave) {
              const std::string tabela = chave.substr(0, chave.find('\0'));
              return !alvo.tabelas.count(tabela) || EhTabelaCompl(tabela);
            });
  r.Compara(ref.chaves, alvo.chaves, "Chaves primárias e únicas ausentes",
            {"Chaves primárias e únicas em outros campos"});
  r.Compara(ref.indices, alvo.indices, "Índices ausentes", {"Índices em outros campos"});
  r.Compara(ref.externas, alvo.externas, "Chaves externas ausentes", {"Chaves externas em outros campos"});
  r.Compara(ref.geradores, alvo.geradores, "Geradores ausentes", {}, GeradorDoServidor);
  r.Compara(ref.udfs, alvo.udfs, "Funções externas ausentes", {});
  r.Compara(ref.visoes, alvo.visoes, "Visões ausentes", {"Visões com outra definição"});
  // Kinds the schema steps do not create.
  r.Compara(ref.verificacoes, alvo.verificacoes, "Restrições CHECK ausentes (não criadas pela atualização)", {});
  r.Compara(ref.procedimentos, alvo.procedimentos, "Procedimentos ausentes (não criados pela atualização)",
            {"Procedimentos com outra definição (não alterados pela atualização)"});
  r.Compara(ref.gatilhos, alvo.gatilhos, "Gatilhos ausentes (não criados pela atualização)",
            {"Gatilhos com outra definição (não alterados pela atualização)"});
  r.Compara(ref.psql, alvo.psql, "Funções PSQL ausentes (não criadas pela atualização)",
            {"Funções PSQL com outra definição (não alteradas pela atualização)"});
  r.Compara(ref.pacotes, alvo.pacotes, "Pacotes ausentes (não criados pela atualização)",
            {"Pacotes com outra definição (não alterados pela atualização)"});
  r.Compara(ref.excecoes, alvo.excecoes, "Exceções ausentes (não criadas pela atualização)",
            {"Exceções com outra mensagem (não alteradas pela atualização)"});
  return r.Linhas();
}

}  // namespace zyl::schema
