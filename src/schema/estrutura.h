#pragma once
// The synchronisation pipeline: the fifteen steps that bring the target
// (`Database2`) up to the structure and system data of the reference
// (`Database1`). Steps 1 to 7 compare the metadata and create what the target
// lacks; steps 8 to 15 refresh the reference data (refdata/referencia.h).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/fb.h"
#include "refdata/referencia.h"
#include "run/servicos.h"

namespace zyl::schema {

class Estrutura {
 public:
  explicit Estrutura(run::Servicos& s);
  ~Estrutura();

  // All fifteen steps, with the reconnection of the target after step 7.
  void AtualizaEstrutura();

  // Steps 1 to 7.
  void AtualizaDominios();
  void AtualizaTabelas();
  void AtualizaIndices();
  void AtualizaChavesExternas();
  void AtualizaGeradores();
  void AtualizaFuncoes();
  void AtualizaVisoes();

  // Column list of an index, "A,B"; `Base` 1 reads the reference, any other
  // value the target.
  std::string CamposIndice(const std::string& NomeIndice, int Base);
  // Adds to the target the primary and unique keys that `Tabela` has in the
  // reference and the target lacks.
  void CriaChavesPrimarias(const std::string& Tabela);
  // Creates a missing complement table from its fixed text.
  void CriaTabelaCompl(const std::string& Tabela);

  refdata::DadosReferencia& referencia() { return ref_; }

  // The report of differences that the last AtualizaEstrutura logged
  // (see schema/relatorio.h).
  const std::vector<std::string>& relatorio() const { return relatorio_; }

 private:
  // Keeps the lookups of one step prepared while the step runs; nested
  // sessions share the outermost one. Nothing stays prepared between steps,
  // so the target can be reconnected between them.
  class Sessao;
  db::Consulta& Preparada(const std::string& chave, db::Conexao& conexao, const char* sql);

  // The schema step pattern: advance the step bar and show the step's first
  // header; open the reference list (its row count sets the item bar), show
  // the second header and log the step's line; move the item bar on.
  void IniciaPasso(const char* cabecalho, bool mostraBarraItens);
  db::Cursor AbreLista(db::Consulta& lista, const char* cabecalho, const char* log);
  void ProximoItem(int& contador);

  // Column names of an index in segment order; the USING INDEX clause of a
  // key whose index has a name of its own.
  std::vector<std::string> SegmentosIndice(const std::string& NomeIndice, int Base);
  std::string UsandoIndice(const std::string& constraint, const std::string& indice);

  // Logs the three lines of a failed statement.
  void RegistraFalha(const std::string& linhaErro, const std::string& sql,
                     const char* prefixoErro = "*****Erro: ");
  // Whether a target constraint with a server-generated name has the same
  // table, type and columns as the reference's.
  bool ChaveEquivalente(const std::string& tabela, const std::string& tipo, const std::string& campos);
  bool ChaveExternaEquivalente(const std::string& tabela, const std::string& campos,
                               const std::string& referenciada, const std::string& camposReferenciados);

  run::Servicos& s_;
  refdata::DadosReferencia ref_;
  std::unique_ptr<std::map<std::string, db::Consulta>> preparadas_;
  std::vector<std::string> relatorio_;
};

// Whether `Tabela` (trimmed) is one of the complement tables that hold the
// customer's own columns.
bool EhTabelaCompl(const std::string& Tabela);

// Whether a constraint name is of the form the server gives the constraints
// declared without a name.
bool NomeGerado(const std::string& Constraint);

}  // namespace zyl::schema
