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
#include "fluxora/filtro.h"
#include "fluxora/host.h"
#include "fluxora/lancamento.h"
#include "fluxora/recordset.h"
#include "fluxora/transferencia.h"
#include "fluxora/version.h"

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

  // ---- Reads: what the tool's saldos, previsao, razao and mestres show ----
  //
  // Each is one consistent read, computed from the stored running balances (its cost follows the
  // number of codes and the rows of its period, not the length of the history): rows settled as
  // not realised do not count, and the transfer type "001" counts under no other type. The rows
  // come back as a Recordset whose columns are named as the tool's JSON output names them, with
  // amounts as Currency, dates as dates, levels, counts and Ids as integers, an empty cell as
  // null. Dimensions are named "conta", "tipo", "centro", "parceiro" (a partner's code is its Id
  // in digits) and "global". A bad argument raises error 5 with a Portuguese description.

  // The balance tree of `dimensao` (not "global") at the end of the day `data`, parents before
  // their sub-codes, down to level `nivel` (0: every level). Columns: codigo, nome, nivel,
  // situacao ("", "inativo", "excluído", "sem cadastro"), saldo_proprio (the code's own rows),
  // saldo (with its sub-codes).
  Recordset Saldos(DateTime data, const std::string& dimensao = "conta", int32_t nivel = 0);
  // The same tree counting only the rows `filtro` lets through; a code of the tree's own
  // dimension in it also limits the tree to that code's subtree.
  Recordset Saldos(DateTime data, const std::string& dimensao, int32_t nivel,
                   const FiltroDeLeitura& filtro);

  // The cash-flow forecast from the day `de` to the day `ate` by "dia", "semana" (Monday to
  // Sunday) or "mes", the first and last period cut at the range's ends, of `codigo` with its
  // sub-codes in `dimensao`; forecasts dated before `hoje` (the zero date: today) and still open
  // are overdue. A transfer whose two halves both fall in the view (the global one, an account
  // holding both) and in one period is neither money in nor out: it is kept apart. Columns:
  // inicio, fim, saldo_inicial, entradas, saidas, saldo_final, entradas_realizadas,
  // entradas_previstas, saidas_realizadas, saidas_previstas, entradas_vencidas, saidas_vencidas,
  // lancamentos_vencidos, estornos, transferencias (the amount moved by those transfers).
  Recordset Previsao(DateTime de, DateTime ate, const std::string& por = "mes",
                     const std::string& dimensao = "global", const std::string& codigo = "",
                     DateTime hoje = DateTime());
  // The same; with `realizado`, only what is settled as realised counts (what is in the bank),
  // the opening balance too.
  Recordset Previsao(DateTime de, DateTime ate, const std::string& por, const std::string& dimensao,
                     const std::string& codigo, DateTime hoje, bool realizado);

  // The register of `codigo` with its sub-codes in `dimensao` (every row for "global"), dated from
  // the day `de` to the day `ate` (the zero date leaves that end open), in ledger order with the
  // code's running balance after each row; with `de`, the first row is the balance before it
  // (historico "SALDO ANTERIOR"). Columns: data, id, conta, tipo, historico, valor, saldo,
  // situacao ("previsto", "realizado", "não realizado", "estornado"), centro, parceiro,
  // documento, realizado, transferencia, estorno, id_concorrencia.
  Recordset Razao(const std::string& dimensao, const std::string& codigo, DateTime de = DateTime(),
                  DateTime ate = DateTime());
  // The same register with only the rows `filtro` lets through, whose saldo is then the running
  // balance of those rows (from their sum before `de`); in `ordem` "data" (the ledger's) or
  // "valor" (by amount, the most negative first; each row keeps the balance after it in the
  // ledger's order); with `nivel` above 0, accounts, types and centres deeper than that level
  // are shown by their code at that level.
  Recordset Razao(const std::string& dimensao, const std::string& codigo, DateTime de, DateTime ate,
                  const FiltroDeLeitura& filtro, const std::string& ordem = "data",
                  int32_t nivel = 0);

  // The transfers whose outgoing half is dated from the day `de` to the day `ate` (the zero date
  // leaves that end open), both halves of each as they stand. Columns: data, id_saida,
  // conta_origem, id_entrada, conta_destino, valor, historico_saida, historico_entrada,
  // documento_saida, documento_entrada, situacao_saida, situacao_entrada (as Razao's situacao).
  Recordset Transferencias(DateTime de = DateTime(), DateTime ate = DateTime());

  // The rows of the master table `tabela` ("conta", "tipo", "centro", "parceiro" or "usuario")
  // with their state, in code order (partners and users by Id). Columns: codigo (id for partners
  // and users), login (users), nome, sinal (types: "só entradas", "só saídas", "entradas e
  // saídas"), filial (partners), situacao ("ativa", "inativa" or "excluída" for accounts, the
  // masculine forms for the other tables, "ativo" or "desativado" for users).
  Recordset Mestres(const std::string& tabela);
};

}  // namespace fluxora
