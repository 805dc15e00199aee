#pragma once
// The synchronisation pipeline: the fifteen steps that bring the target
// (`Database2`) up to the structure and system data of the reference
// (`Database1`). Steps 1 to 7 compare the metadata and create what the target
// lacks; steps 8 to 15 refresh the reference data (refdata/referencia.h).
#include <string>

#include "refdata/referencia.h"
#include "run/servicos.h"

namespace zyl::schema {

class Estrutura {
 public:
  explicit Estrutura(run::Servicos& s);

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

 private:
  run::Servicos& s_;
  refdata::DadosReferencia ref_;
};

}  // namespace zyl::schema
