// Fluxora: the facade through which a host records and maintains forecast entries.
//
// The connection (open database and logged-in user) belongs to the calling thread: every
// Fluxora object of one thread shares it, and releasing any of them closes it. Every failure is
// raised as FluxoraError with the number, description and source the host must see.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/baixa.h"
#include "fluxora/currency.h"
#include "fluxora/cursor.h"
#include "fluxora/datetime.h"
#include "fluxora/errors.h"
#include "fluxora/host.h"
#include "fluxora/lancamento.h"
#include "fluxora/recordset.h"
#include "fluxora/transferencia.h"

namespace fluxora {

// What a host may give InicializarFX in place of the library's settings, which are read from the
// environment (setting variables from a host's own threads is not safe).
struct OpcoesDeConexao {
  // The database password in place of the setting (FLUXORA_DB_PASSWORD, or the file named by
  // FLUXORA_DB_PASSWORD_FILE): empty opens a plain file (on a server: libpq's own password
  // sources). Never logged, never in a message, not kept after the call.
  std::optional<std::string> SenhaBancoDeDados;
};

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
  // The same, with the given options in place of the settings they name.
  void InicializarFX(const std::string& CaminhoBancoDeDados, const std::string& IdUsuario,
                     const std::string& SenhaUsuario, const OpcoesDeConexao& Opcoes);

  // Runs the host's own query read-only and returns all its rows. A statement that would write,
  // or a text holding a second statement, is refused without running anything.
  Recordset AbrirRecordsetFX(const std::string& SQL, int32_t Tipo = dbOpenSnapshot);

  // Opens the host's own query, refused as AbrirRecordsetFX refuses it, for reading its rows one
  // at a time (Cursor::Proximo): memory stays flat however many rows it has.
  Cursor AbrirCursorFX(const std::string& SQL);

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
