#include "facade/operations.h"
#include "frame/raise.h"
#include "frame/session.h"

namespace fluxora {

// Not built yet: transfers arrive with their subsystem.
void CTransferencia::CodContaOrigem(const std::string& v) { codContaOrigem_ = v; }
void CTransferencia::CodContaDestino(const std::string& v) { codContaDestino_ = v; }
void CTransferencia::HistoricoSaida(const std::string& v) { historicoSaida_ = v; }
void CTransferencia::HistoricoEntrada(const std::string& v) { historicoEntrada_ = v; }
void CTransferencia::DocumentoSaida(const std::string& v) { documentoSaida_ = v; }
void CTransferencia::DocumentoEntrada(const std::string& v) { documentoEntrada_ = v; }
bool CTransferencia::Validar() const { RaiseError(FX_ERRO_TRANSFERENCIA, "Operação ainda não disponível."); }

namespace transfers {
std::vector<CLancamento> FazerTransferencia(const CTransferencia&) {
  return withStamp("em Fluxora.FazerTransferenciaFX", []() -> std::vector<CLancamento> {
    requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    RaiseError(FX_ERRO_TRANSFERENCIA, "Operação ainda não disponível.");
  });
}
}  // namespace transfers

}  // namespace fluxora
