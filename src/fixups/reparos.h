#pragma once
// Structural repairs run before the synchronisation: drops that do nothing
// when the object is already gone, and the two repairs that prepare
// GUSUARIOS and TREDUCAOZ for their new primary keys.
#include <cstdint>
#include <string>
#include <vector>

#include "fixups/execucao.h"

namespace zyl::fixups {

class Reparos {
 public:
  explicit Reparos(Execucao& x) : x_(x) {}

  void ExcluiTabela(const std::string& Tabela);
  void ExcluiCampo(const std::string& Tabela, const std::string& Campo);
  void ExcluiCamposObsoletos();
  void ExcluiFuncaoExterna(const std::string& Nome);
  void ExcluiChavePrimaria(const std::string& Tabela, const std::string& Chave);
  void ExcluiChaveDiferente(const std::string& Tabela, const std::string& Chave, const std::string& Campos,
                            bool Sempre);
  void ExcluiChaveEstrangeira(const std::string& Tabela, const std::string& Chave, const std::string& Campos);
  void AjustaPKUsuarios();
  void AjustaReducaoZ();

 private:
  // Drops with the action line; on failure the error line, the statement and
  // the runner's message.
  void Exclui(const std::string& sql, const std::string& linhaAcao, const std::string& linhaErro);
  // Name of the primary key of `tabela` in the target (empty: none).
  std::string ChavePrimaria(const char* tabela);
  // Runs a statement whose result the repair does not look at; a failure is
  // still logged with the statement and the message.
  void SemExame(const std::string& sql);
  // A fiscal closing as read: company, point of sale, date ("mm/dd/yyyy").
  struct Fechamento {
    int64_t empresa;
    std::string empresaTexto, pontoVenda, data;
  };
  void NumeraReducoes(const std::vector<Fechamento>& fechamentos);

  Execucao& x_;
};

}  // namespace zyl::fixups
