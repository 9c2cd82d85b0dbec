// Bank reconciliation: the bank's statements imported into the ledger (nothing imported twice),
// their lines matched against the account's open forecasts, and each line settled through the
// facade's own operations (their checks, history and concurrency), the line keeping the entries
// it settled, so that a line never settles twice.
//
// Everything here works on the calling thread's connection, opened by Fluxora::InicializarFX,
// and raises FluxoraError: the reconciliation's own refusals carry FX_ERRO_CONCILIACAO and a
// Portuguese description; a refusal of a settlement or posting keeps the operation's number,
// description and source. A refused call leaves the ledger as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "fluxora/fluxora.h"

namespace fluxora {

// One line of a bank statement as the bank's file gives it.
struct LinhaLida {
  std::string IdBanco;     // the bank's id of the line (OFX FITID, a CSV's Id); "" for none
  DateTime Data;           // the day the money moved
  Currency Valor;          // positive came in, negative went out; whole hundredths
  std::string Nome, Memo;  // the bank's description and its extra text
  std::string Documento;   // the check number
  std::string Referencia;  // the reference number
  // A correction (OFX CORRECTFITID): the bank's id of the line this one corrects, "" for none,
  // and whether it deletes that line (else it replaces it).
  std::string IdBancoCorrigido;
  bool Exclui = false;
  std::string Onde;  // where it is in the file, for messages ("linha 12", "transação 3")
};

// A whole statement as read from a file.
struct ExtratoLido {
  std::string Arquivo;            // the file's name, as shown
  std::string Formato;            // "OFX" or "CSV"
  std::string Digest;             // BLAKE2b-256 of the file's bytes, in hexadecimal
  std::string ContaBancaria;      // the bank account it is of ("001/12345-6"); "" when unknown
  DateTime Inicio, Fim;           // its period; zero dates when the file gives none
  std::optional<Currency> Saldo;  // the bank's balance (OFX LEDGERBAL) at the end of DataDoSaldo
  DateTime DataDoSaldo;
  std::vector<LinhaLida> Linhas;
  std::vector<std::string> Avisos;  // what reading it noticed and the reader settled
};

// Reads an OFX file (1.x SGML, 2.x XML; a .qfx too) with libofx: every line with its FITID, day,
// amount, name, memo, check and reference numbers and corrections, and the statement's balance
// and period; a day is the workstation's calendar day of the moment the file gives. A header
// that declares Windows-1252 over a UTF-8 text (or the other way round) is read as the text is,
// and said so in Avisos. Raises FX_ERRO_CONCILIACAO for a file that cannot be read, is not OFX
// or is cut short, holds statements of more than one account, an amount that is not a number of
// whole hundredths, or a line dated outside the statement's period.
ExtratoLido LerExtratoOfx(const std::string& arquivo);

// The digest of a file's bytes as ExtratoLido keeps it; raises FX_ERRO_CONCILIACAO when the
// file cannot be read.
std::string DigestDoArquivo(const std::string& arquivo);

struct ResultadoDoExtrato {
  int32_t IdExtrato = 0;  // the import's row; 0 when simulated
  int64_t Novas = 0, Repetidas = 0;
  std::vector<std::string> Avisos;  // the reader's and the import's: ids empty or repeated in
                                    // the file, corrections, an id already stored with other
                                    // content, the account's bank account recorded
  std::optional<Currency> SaldoExtrato;
  DateTime DataSaldo;
};

// A set of open forecasts that may be what a line paid or received.
struct SugestaoDeConciliacao {
  std::vector<int32_t> Lancamentos;  // the entries' Ids
  // "total": one forecast of the line's amount; "soma": two to four whose amounts add up to
  // it; "parcial": one forecast the line pays part of; "tarifa": one forecast and the
  // difference, a fee the bank took.
  std::string Tipo;
  int32_t Pontos = 0;  // the higher, the likelier
  std::string Motivo;  // the score's parts in words: "mesmo valor; 3 dias depois; documento igual"
};

struct LinhaDoExtrato {
  int32_t Id = 0;
  int32_t IdConcorrencia = 0;  // the line's version, raised by every change of its state
  std::string CodConta, IdBanco;
  DateTime Data;
  Currency Valor;
  std::string Descricao, Documento;
  std::string Situacao;                          // "pendente", "conciliada" or "ignorada"
  std::vector<int32_t> Lancamentos;              // the entries it settled or posted
  std::vector<SugestaoDeConciliacao> Sugestoes;  // for a pending line, best first
};

// Which lines, and how far from a line's day its forecasts may lie.
struct FiltroDoExtrato {
  std::string CodConta;
  DateTime De, Ate;  // the lines' days; zero dates: no bound
  int32_t Dias = 7;
};

// The bank's balance beside the ledger's.
struct ConferenciaDoSaldo {
  bool TemSaldo = false;  // false when no statement of the account brought a balance
  DateTime Data;          // the day of the bank's balance (that of the latest statement)
  Currency SaldoDoBanco;
  Currency SaldoRealizado;  // the account's realised entries (with its sub-accounts) to that day
  Currency Diferenca;       // SaldoDoBanco - SaldoRealizado
};

struct LinhaAplicada {
  int32_t IdLinha = 0;
  std::string Tipo;  // "total" or "soma"
  std::vector<int32_t> Lancamentos;
};
struct LinhaRecusada {
  int32_t IdLinha = 0;
  std::string Motivo;  // the operation's refusal, as its description
};
struct ResultadoDaAplicacao {
  std::vector<LinhaAplicada> Aplicadas;
  std::vector<LinhaRecusada> Recusadas;  // certain by the proposals but refused meanwhile
  int64_t Pendentes = 0;                 // the filter's lines still pending afterwards
  ConferenciaDoSaldo Saldo;
};

// An entry posted for a line: its type and, when given, its history (else the line's
// description, cut to 50 characters), centre and partner. Its account is the line's, its days
// the line's, and its document the line's when that fits.
struct LancamentoDaLinha {
  std::string CodRecDesp;
  std::string Historico;
  std::string CodCentroDeCusto;
  int32_t IdParceiroComl = 0;
};

// The reads and the import need only the thread's connection; the decisions on lines go
// through the operations of the facade the object is made with.
class CConciliacao {
 public:
  // Works with `fx`, logged in, through whose operations every settlement and posting goes.
  explicit CConciliacao(Fluxora& fx) : fx_(fx) {}

  // Stores the statement's new lines in the account `CodConta`, in one transaction: a line is
  // one already stored when its account and bank id agree; a line without a usable id (none,
  // or one the file repeats) is told apart by its content, counted as a multiset (two equal
  // lines of one file are two lines). The account's bank account is recorded at its first OFX
  // statement, and a statement of another is refused, unless `TrocarContaBancaria` records the
  // new one. `Simular` checks and counts everything and stores nothing.
  static ResultadoDoExtrato ImportarExtrato(const ExtratoLido& Extrato, const std::string& CodConta,
                                            bool Simular = false, bool TrocarContaBancaria = false);

  // The filter's lines of every state, by day and Id, each pending one with its proposals.
  // Writes nothing.
  static std::vector<LinhaDoExtrato> LinhasDoExtrato(const FiltroDoExtrato& Filtro);
  // One line as LinhasDoExtrato gives it; FX_ERRO_CONCILIACAO when there is none.
  static LinhaDoExtrato LerLinha(int32_t IdLinha, int32_t Dias = 7);

  // Settles what is certain, each line in a transaction of its own (by day, then Id): a line
  // with exactly one open forecast of its amount in the window that no other pending line
  // claims, settled in full on the line's day; else exactly one set of two to four whose
  // amounts add up to it, none claimed by another line, each settled in full on that day.
  // Everything else stays pending. `Simular` rolls everything back at the end.
  ResultadoDaAplicacao AplicarConciliacao(const FiltroDoExtrato& Filtro, bool Simular = false);

  // The line `IdLinha`, in the version `IdConcorrencia`, settles the `Lancamentos` (open
  // forecasts of its account) in full on its day; their amounts must add up to the line's.
  // With `Parcial` the last one is settled in part by what the line has left, and its remainder
  // posted again as an open forecast (same day, codes, history and document). Returns the line.
  LinhaDoExtrato ConciliarLinha(int32_t IdLinha, int32_t IdConcorrencia,
                                const std::vector<int32_t>& Lancamentos, bool Parcial = false);
  // The `Lancamentos` settled in full and the difference to the line's amount posted and
  // settled as a realised entry `Tarifa`.
  LinhaDoExtrato ConciliarComTarifa(int32_t IdLinha, int32_t IdConcorrencia,
                                    const std::vector<int32_t>& Lancamentos,
                                    const LancamentoDaLinha& Tarifa);
  // A realised entry of the line's amount posted and settled for a line no forecast covers.
  LinhaDoExtrato CriarLancamento(int32_t IdLinha, int32_t IdConcorrencia,
                                 const LancamentoDaLinha& Lancamento);
  // The line marked as ignored: it settles nothing.
  LinhaDoExtrato IgnorarLinha(int32_t IdLinha, int32_t IdConcorrencia);

  // The balance of the account's latest statement that brought one, beside the account's
  // realised balance at the end of that day.
  static ConferenciaDoSaldo ConferirSaldo(const std::string& CodConta);

 private:
  Fluxora& fx_;
};

}  // namespace fluxora
