// The repair that gives the fiscal closings (TREDUCAOZ) and their items
// (TREDUCAOZITEM) the key column IDREDUCAOZ: each company's closings are
// numbered 1, 2, 3, ... in the order point of sale, date, and every item gets
// the number of its closing.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "fixups/reparos.h"
#include "support/texto.h"
#include "support/utils.h"

namespace zyl::fixups {

namespace {

// "yyyy-mm-dd" as "mm/dd/yyyy".
std::string DataAmericana(const std::string& iso) {
  if (iso.size() < 10) return iso;
  return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4);
}

// Whether the table holds rows (a table that cannot be read holds none: its
// statements then fail and are reported as they come).
bool TemLinhas(db::Conexao& c, const char* tabela) {
  try {
    db::Consulta q(c, std::string("SELECT FIRST 1 1 FROM ") + tabela);
    return !q.vazia();
  } catch (const db::Erro&) {
    return false;
  }
}

// Helper indices on the closing's columns while the closings are numbered:
// the old primary keys are gone by then, and without an index every update
// would read the whole table. They are dropped again at the end.
class IndicesTemporarios {
 public:
  explicit IndicesTemporarios(db::Conexao& c) : c_(c) {
    Cria("ZYLTMP_TREDUCAOZ", "TREDUCAOZ");
    Cria("ZYLTMP_TREDUCAOZITEM", "TREDUCAOZITEM");
  }
  ~IndicesTemporarios() {
    for (const auto& nome : criados_) {
      try {
        c_.executa("DROP INDEX " + nome);
      } catch (const std::exception&) {
      }
    }
  }

 private:
  void Cria(const std::string& nome, const char* tabela) {
    try {
      c_.executa("DROP INDEX " + nome);  // left by an interrupted run
    } catch (const std::exception&) {
    }
    try {
      c_.executa("CREATE INDEX " + nome + " ON " + tabela + " (CODEMPRESA,CODPONTOVENDA,DATAMOVIMENTO)");
      criados_.push_back(nome);
    } catch (const std::exception&) {
      // Numbering without it is slower, not different.
    }
  }
  db::Conexao& c_;
  std::vector<std::string> criados_;
};

}  // namespace

void Reparos::AjustaReducaoZ() {
  run::Servicos& s = x_.s;
  const std::string chave = ChavePrimaria("TREDUCAOZ");
  if (chave == "PKTREDUCAOZ" || chave.empty()) return;

  s.AddLog("Excluindo Primary Key da tabela TREDUCAOZITEM !");
  x_.R("ALTER TABLE TREDUCAOZITEM DROP CONSTRAINT PK_TREDUCAOZITEM", "Erro excluindo Constraint PK_TREDUCAOZITEM");
  s.AddLog("Excluindo Primary Key da tabela TREDUCAOZ !");
  x_.R("ALTER TABLE TREDUCAOZ DROP CONSTRAINT " + chave, ("Erro excluindo Constraint " + chave).c_str());

  std::vector<Fechamento> fechamentos;
  bool temCampo = false;
  {
    db::Consulta q(s.Database2, "select * from TREDUCAOZ Order by CODEMPRESA,CODPONTOVENDA,DATAMOVIMENTO");
    db::Cursor c = q.abre();
    temCampo = c.temColuna("IDREDUCAOZ");
    const int iEmp = c.indice("CODEMPRESA"), iPdv = c.indice("CODPONTOVENDA"), iData = c.indice("DATAMOVIMENTO");
    while (c.proxima())
      fechamentos.push_back({c.inteiro(iEmp), c.texto(iEmp), c.texto(iPdv), DataAmericana(c.texto(iData))});
  }

  // Firebird 3 refuses a NOT NULL column without a default on a table that
  // holds rows: such a column is added nullable and made NOT NULL once the
  // rows are numbered.
  std::vector<std::pair<std::string, std::string>> naoNuloDepois;  // statement, error line
  if (!temCampo) {
    for (const char* tabela : {"TREDUCAOZ", "TREDUCAOZITEM"}) {
      const std::string t = tabela;
      const std::string erro = "Erro Criando Campo IDREDUCAOZ na Tabela " + t + " !";
      s.AddLog("Criando campo IDREDUCAOZ na tabela " + t + " !");
      if (x_.versaoMotor() >= 3 && TemLinhas(s.Database2, tabela)) {
        if (x_.R("ALTER TABLE " + t + " ADD IDREDUCAOZ INTEGER", erro.c_str()))
          naoNuloDepois.emplace_back("ALTER TABLE " + t + " ALTER IDREDUCAOZ SET NOT NULL", erro);
      } else {
        x_.R("ALTER TABLE " + t + " ADD IDREDUCAOZ INTEGER NOT NULL", erro.c_str());
      }
    }
  }

  s.AddLog("Atualizando registros da tabela TREDUCAOZ !");
  NumeraReducoes(fechamentos);

  for (const auto& [sql, erro] : naoNuloDepois) x_.R(sql, erro.c_str());

  s.AddLog("Atualizando Tabela GAUTOINC da Tabela TREDUCAOZ !");
  x_.R("Insert into GAUTOINC (CODEMPRESA,TABELA,CAMPO,VALOR) select CODEMPRESA,'TREDUCAOZ','IDREDUCAOZ',"
       "MAX(IDREDUCAOZ)+1 as valor FROM TREDUCAOZ Group By 1,2,3",
       "Erro Atualizando tabela GAUTOINC da tabela TREDUCAOZ !");
  SemExame("COMMIT");
}

void Reparos::NumeraReducoes(const std::vector<Fechamento>& fechamentos) {
  run::Servicos& s = x_.s;
  // Each row's two statements are prepared once and run with the row's values
  // in the work transaction; the text a failure reports (and the script
  // holds) is the statement as written for that row.
  std::optional<IndicesTemporarios> indices;
  std::optional<db::Consulta> atualizaZ, atualizaItem;
  if (!s.VGeraArquivo && !fechamentos.empty()) {
    indices.emplace(s.Database2);
    try {
      const char* condicao = " where CODPONTOVENDA=? and DATAMOVIMENTO=? and CODEMPRESA=?";
      atualizaZ.emplace(s.Database2, std::string("UPDATE TREDUCAOZ set IDREDUCAOZ=?") + condicao);
      atualizaItem.emplace(s.Database2, std::string("UPDATE TREDUCAOZITEM set IDREDUCAOZ=?") + condicao);
    } catch (const db::Erro&) {
      // A missing column: every row's statement fails and is reported below.
      atualizaZ.reset();
      atualizaItem.reset();
    }
  }
  auto executa = [&](std::optional<db::Consulta>& preparada, const char* tabela, int64_t contador,
                     const Fechamento& f, const char* linhaErro) {
    auto texto = [&] {
      return std::string("UPDATE ") + tabela + " set IDREDUCAOZ=" + std::to_string(contador) +
             " where CODPONTOVENDA=" + support::Literal(f.pontoVenda) + " and DATAMOVIMENTO=" +
             support::Literal(f.data) + " and CODEMPRESA=" + f.empresaTexto;
    };
    if (!preparada) {
      x_.R(texto(), linhaErro);
      return;
    }
    try {
      preparada->define(0, contador);
      preparada->define(1, f.pontoVenda);
      preparada->define(2, f.data);
      preparada->define(3, f.empresa);
      preparada->executa();
    } catch (const db::Erro& e) {
      x_.ContaFalha(e.what());
      s.AddLog(linhaErro);
      s.AddLog(">>>>>SQL Executado: " + texto());
      s.AddLog("*****Erro: " + s.VErro_SQL);
    }
  };

  // Progress on the item bar: a large table takes a while.
  const int total = static_cast<int>(fechamentos.size());
  s.BarraItens(total, 0);
  int feitos = 0;
  int64_t contador = 1;
  int64_t empresa = fechamentos.empty() ? 0 : fechamentos.front().empresa;
  for (const Fechamento& f : fechamentos) {
    if (f.empresa != empresa) {
      contador = 1;
      empresa = f.empresa;
    }
    executa(atualizaZ, "TREDUCAOZ", contador, f, "Erro Atualizando ID da tabela TREDUCAOZ !");
    executa(atualizaItem, "TREDUCAOZITEM", contador, f, "Erro Atualizando ID da Tabela TREDUCAOZITEM !");
    ++contador;
    if (++feitos % 500 == 0 || feitos == total) s.PosicaoItens(feitos);
  }
}

}  // namespace zyl::fixups
