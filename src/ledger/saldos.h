// Running balances: the balances in force before a place in the ledger (the results of the
// stored queries ParQrySerialESaldos and ParQryLastSaldosByDataId), whether what an operation
// read before its transaction still holds inside it, and the shift of the balances of later
// rows.
//
// A row X counts in the balance of dimension code C when it is not settled as not realised and
// its code begins with C (case-insensitively); for revenue/expense, a row of type exactly "001"
// counts only under "001" itself; partners match by identity; the global balance counts all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "frame/engine.h"

namespace fluxora::ledger {

// One read snapshot for the statements of its scope when the connection is outside a
// transaction (inside one they already read one state): the look-ups of one balance never mix
// two states, and the engine opens one read instead of one per statement.
class LeituraConsistente {
 public:
  explicit LeituraConsistente(engine::Connection& db);
  ~LeituraConsistente();
  LeituraConsistente(const LeituraConsistente&) = delete;
  LeituraConsistente& operator=(const LeituraConsistente&) = delete;

 private:
  engine::Connection* db_;
};

// The dimensions an entry moves: its account, its type, its centre (empty: none) and its
// partner (0: none). A type of exactly "001" moves only rows of type exactly "001".
struct Dimensoes {
  std::string conta, recDesp, centro;
  int32_t parceiro = 0;
};

// The five balances in force at a place and, per dimension, the key of the row each was taken
// from (empty when no row qualifies, the balance then 0). Read outside a transaction, they carry
// the mark of the committed state they were read from.
struct SaldosAnteriores {
  Currency conta, recDesp, centro, parceiro, global;
  std::string chaveConta, chaveRecDesp, chaveCentro, chaveParceiro, chaveGlobal;
  std::string marca;
};

struct SerialESaldos {
  int32_t serial = 0;
  SaldosAnteriores saldos;
};

// The current serial and the balances after the last counting row dated on or before `data`.
// `centro` is the centre code, empty when the entry has none (its balance is then 0, whatever
// codes the centres have); `parceiro` 0 when none. The look-ups go in rounds, each round's in
// one batch (one round trip on a server). Outside a transaction the mark of the state read is
// taken first and the serial is read last, on its own (test point "saldos.antes-do-serial"
// before it); inside one, where no other workstation commits, the serial goes with the first
// look-ups.
SerialESaldos ParQrySerialESaldos(engine::Connection& db, int32_t parceiro,
                                  const std::string& centro, const std::string& conta,
                                  const std::string& recDesp, DateTime data);

// The same reads in two steps, for a caller that sends statements of its own with the first
// look-ups: `primeiraRodada` adds those to a batch; once the batch has run, `resultado` makes
// the rounds after it and returns what the stored query would. Made for the writer's transaction
// (`naTransacao`), it reads the serial with the first look-ups and no mark, and its batch may run
// as the transaction begins (CDaoTrans::BegTrans): on a server that costs no round trip.
class LeituraDeSaldos {
 public:
  // What ParQrySerialESaldos reads (the serial after the balances outside a transaction).
  static LeituraDeSaldos noFimDoDia(engine::Connection& db, Dimensoes d, DateTime data,
                                    bool naTransacao);
  // What ParQryLastSaldosByDataId reads.
  static LeituraDeSaldos antesDaChave(engine::Connection& db, Dimensoes d,
                                      const std::string& novaChave, const std::string& chaveAntiga,
                                      bool naTransacao);
  LeituraDeSaldos(LeituraDeSaldos&&) noexcept;
  ~LeituraDeSaldos();
  void primeiraRodada(engine::Batch& b);
  SerialESaldos resultado(const engine::Batch& b);

 private:
  struct Estado;
  explicit LeituraDeSaldos(std::unique_ptr<Estado> e);
  std::unique_ptr<Estado> estado_;
};

// The balances in force just before the key `novaChave`, leaving the row keyed `chaveAntiga`
// aside (a single blank when there is none); `centro` and `parceiro` as above.
SaldosAnteriores ParQryLastSaldosByDataId(engine::Connection& db, const std::string& novaChave,
                                          const std::string& chaveAntiga, const std::string& conta,
                                          const std::string& recDesp, const std::string& centro,
                                          int32_t parceiro);

// Inside an operation's transaction: true when balances read before it (with the serial read
// after them) still hold, because no other workstation committed anything since they were read.
// False (test point "saldos.lidos-de-novo") when they may not: the caller reads them again.
bool aindaValem(engine::Connection& db, const SaldosAnteriores& lidos);

// An operation's reads made again in its transaction, for when another workstation committed
// after they were first made: `leitura` is made for the transaction; its first look-ups go with
// the transaction's beginning (BegTrans(junto())) where that costs no round trip of its own (on
// a server), used or not, else are made (and built) only when needed.
class Releitura {
 public:
  Releitura(engine::Connection& db, LeituraDeSaldos leitura);
  engine::Batch& junto() { return junto_; }
  // Once the transaction has begun: nothing when `lidos` still hold, else what is read now.
  std::optional<SerialESaldos> seMudou(const SaldosAnteriores& lidos);

 private:
  engine::Connection& db_;
  LeituraDeSaldos leitura_;
  engine::Batch junto_;
};

// The most index look-ups one balance of the calling thread takes before it sums the rest of its
// rows one by one (a bound for very deep code chains; both ways give the same result). Returns
// the previous limit; tests lower it to cover the row-by-row way.
int limitarBuscasPorSaldo(int limite);

// The shift of the later balances: adds `cents` to each balance of every row keyed after `chave`
// (from `chave` on when `incluiChave`) that belongs to a dimension of `d`; a missing centre or
// partner leaves that column out of the statement. One set-based update; the rows it affects
// are not counted.
engine::Sql deslocamentoDosSaldosPosteriores(const Dimensoes& d, int64_t cents,
                                             const std::string& chave, bool incluiChave = false);

// True when `code` is the transfer type "001", which counts only under itself.
bool ehTipoTransferencia(const std::string& code);

}  // namespace fluxora::ledger

namespace fluxora::ledger {

// The dimension a balance at the end of a day is read in.
enum class DimensaoDoSaldo { conta, recDesp, centro, parceiro, global };

// The balance of `codigo` with all its sub-codes in `dim` after the last counting row dated on
// or before `data`, as the stored running balances give it: the same index look-ups as
// ParQrySerialESaldos, so the cost follows the number of codes under `codigo`, not the length
// of the history. For a partner `codigo` is its Id in decimal digits; for the global dimension
// it is ignored. 0 when no row qualifies; raises 13 when a partner's Id is not a number.
Currency saldoAoFimDoDia(engine::Connection& db, DimensaoDoSaldo dim, const std::string& codigo,
                         DateTime data);

}  // namespace fluxora::ledger
