// Placeholder until the reference data refreshes land.
#include "refdata/referencia.h"

namespace zyl::refdata {
void DadosReferencia::AtualizaRBTable() {}
void DadosReferencia::AtualizaRBField() {}
void DadosReferencia::AtualizaOpcoesAcesso() {}
void DadosReferencia::AtualizaAcoesImpressao() {}
void DadosReferencia::AtualizaAcoesPDV() {}
void DadosReferencia::InsereParametros() {}
void DadosReferencia::CopiaMensagensGenericas() {}
void DadosReferencia::AtualizaModelosDocumento() {}
void DadosReferencia::AtualizaParametros() {}
void DadosReferencia::AtualizaMensagensGenericas() {}
void DadosReferencia::InsereRBField(const std::string&, const std::string&, const std::string&, const std::string&) {}
void DadosReferencia::ConcedePerfis() {}
int32_t ValorControle(const std::string&) { return 0; }
}  // namespace zyl::refdata
