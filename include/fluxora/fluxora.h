// Fluxora: the facade through which a host records and maintains forecast entries.
//
// The connection (open database and logged-in user) belongs to the calling thread: every
// Fluxora object of one thread shares it, and releasing any of them closes it. Every failure is
// raised as FluxoraError with the number, description and source the host must see.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fluxora/baixa.h"
#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "fluxora/errors.h"
#include "fluxora/host.h"
#include "fluxora/lancamento.h"
#include "fluxora/recordset.h"
#include "fluxora/transferencia.h"
#include "fluxora/version.h"

namespace fluxora {

class Fluxora {
 public:
  Fluxora() = default;
  // Closes the thread's database (also for the other Fluxora objects of the thread).
  ~Fluxora();
  Fluxora(const Fluxora&) = delete;
  Fluxora& operator=(const Fluxora&) = delete;

  // Opens the database file with the configured database password and logs the user in.
  // On failure the thread is left without a database (FX_ERRO_LOGIN, or the engine's error).
  void InicializarFX(const std::string& CaminhoBancoDeDados, const std::string& IdUsuario,
                     const std::string& SenhaUsuario);

  // Runs the host's own query read-only and returns all its rows. A statement that would write,
  // or a text holding a second statement, is refused without running anything.
  Recordset AbrirRecordsetFX(const std::string& SQL, int32_t Tipo = dbOpenSnapshot);

  // Posts a forecast entry and returns it with its Id, key and running balances. On any failure
  // nothing of the posting remains in the database.
  CLancamento FazerLancamentoFX(DateTime DataPrevisao, DateTime DataReferencia, Currency Valor,
                                const std::string& Historico, const std::string& CodConta,
                                const std::string& CodRecDesp,
                                const std::string& CodCentroDeCusto = "",
                                int32_t IdParceiroComl = 0, const std::string& Documento = "");

  // Deletes the entry in the version the host saw (both halves of a transfer).
  void ExcluirLancamentoFX(int32_t IdLancamento, int32_t IdConcorrencia);

  // Settles the entry named by the request; returns the request's Lancamento, changed to match
  // its row.
  std::shared_ptr<CLancamento> BaixarLancamentoFX(CBaixa& Baixa);

  // Posts both halves of a transfer; returns them loaded from their rows, outgoing first.
  std::vector<CLancamento> FazerTransferenciaFX(const CTransferencia& Transferencia);

  // Reverses the entry (both halves of a transfer) by counter-entries.
  void EstornarLancamentoFX(const std::string& HistoricoDoEstorno, int32_t IdLancamento,
                            int32_t IdConcorrencia);
};

}  // namespace fluxora
