// The register: the rows of one code of a dimension (with its sub-codes) in ledger order over a
// period, each with the running balance of that code after it. The balance before the period
// comes from the stored running balances, so only the period's rows are read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "frame/engine.h"
#include "ledger/saldos.h"

namespace fluxora::reports {

// Which rows move the balance of a code with its sub-codes, as the stored running balances
// count them: its code begins with the code (without regard to case), a row of exactly the
// transfer type counts only under that type itself, a partner is matched by its Id, every row is
// global. `restringir` narrows a statement to the rows that may belong (an index range);
// `pertence` decides among them by the row's code in the dimension's column.
struct FiltroDeCodigo {
  ledger::DimensaoDoSaldo dim = ledger::DimensaoDoSaldo::global;
  std::string codigo;    // ignored for the partner and global dimensions
  int32_t parceiro = 0;  // the partner's Id

  // The filter of `codigo` in `dim`, a partner's Id in decimal digits. Raises error 5 when a
  // partner's code is not a positive number.
  static FiltroDeCodigo de(ledger::DimensaoDoSaldo dim, const std::string& codigo);

  // As `de`, also refusing (error 5) a blank code outside the global dimension.
  static FiltroDeCodigo informado(ledger::DimensaoDoSaldo dim, const std::string& codigo);

  // The column of Lancamentos that holds the dimension's codes (null for the global one).
  const char* coluna() const;
  // Appends " AND ..." conditions on the dimension's column (nothing for the global one).
  void restringir(engine::Sql& sql, const engine::Connection& db) const;
  bool pertence(const std::string& codigoDaLinha) const;
};

struct LinhaDoRazao {
  int32_t id = 0, parceiro = 0, idConcorrencia = 0, transferencia = 0;
  DateTime data;
  std::string conta, tipo, centro, historico, documento, realizado;
  Currency valor, valorPago;
  Currency saldo;  // the balance of the filter's code after this row
  bool estorno = false, estornado = false;
};

// The state of an entry as the registers write it: "previsto", "realizado", "não realizado" or
// "estornado", by its Realizado code.
const char* situacaoDoLancamento(const std::string& realizado);

// Reads the register of `filtro` dated from `de` to `ate` (each optional, both included) in one
// consistent read, a row at a time. A row settled as not realised is listed with its amount but
// does not count.
class LeitorDoRazao {
 public:
  LeitorDoRazao(engine::Connection& db, const FiltroDeCodigo& filtro, std::optional<DateTime> de,
                std::optional<DateTime> ate);
  ~LeitorDoRazao();
  LeitorDoRazao(const LeitorDoRazao&) = delete;
  LeitorDoRazao& operator=(const LeitorDoRazao&) = delete;

  // The balance of the code at the end of the day before `de` (0 without `de`).
  Currency saldoAnterior() const { return saldoAnterior_; }
  // The next row, or null after the last; valid until the next call.
  const LinhaDoRazao* proxima();

 private:
  ledger::LeituraConsistente leitura_;
  FiltroDeCodigo filtro_;
  Currency saldoAnterior_;
  Currency saldo_;
  std::unique_ptr<engine::Cursor> cursor_;
  LinhaDoRazao linha_;
};

}  // namespace fluxora::reports
