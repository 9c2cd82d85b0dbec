// The register: the rows of one code of a dimension (with its sub-codes) in ledger order over a
// period, each with the running balance of that code after it. The balance before the period
// comes from the stored running balances, so only the period's rows are read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "fluxora/filtro.h"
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
  // As `pertence`, deciding the partner dimension too (by a partner's Id in digits).
  bool inclui(const std::string& codigoDaLinha) const;
};

struct LinhaDoRazao {
  int32_t id = 0, parceiro = 0, idConcorrencia = 0, transferencia = 0;
  DateTime data;
  std::string conta, tipo, centro, historico, documento, realizado;
  Currency valor, valorPago;
  Currency saldo;  // the balance of the filter's code after this row
  bool estorno = false, estornado = false;
};

// A row's code in the dimension `dim`: a partner's Id in digits, "" for none (and for the
// global dimension).
std::string codigoNaDimensao(const LinhaDoRazao& l, ledger::DimensaoDoSaldo dim);

// The state of an entry as the registers write it: "previsto", "realizado", "não realizado" or
// "estornado", by its Realizado code.
const char* situacaoDoLancamento(const std::string& realizado);

// Whether a row with this Realizado code counts in the balances (one settled as not realised
// does not).
bool contaNosSaldos(const std::string& realizado);

// The states a read can be narrowed to. An overdue row is a forecast still open ("?") dated
// before the day taken as today.
enum class Situacao { todas, previsto, realizado, naoRealizado, vencido, estornado };

// The state named "previsto", "realizado", "nao-realizado" ("não-realizado" too), "vencido" or
// "estornado"; "" for every state. Raises error 5 otherwise.
Situacao situacaoDeNome(const std::string& nome);

// Which rows a read shows besides those of its own code: codes of any dimension (each with its
// sub-codes, as the running balances nest them), a state, a text that the history or the
// document holds (case and accents aside). An empty filter shows every row. The balances of a
// filtered read are sums of the rows that pass the filter, its rows before the period included,
// since no stored running balance holds them.
struct FiltroDeLinhas {
  std::vector<FiltroDeCodigo> codigos;  // every one must hold
  Situacao situacao = Situacao::todas;
  std::string texto;
  DateTime hoje;  // the day an overdue forecast is dated before

  // The filter a host asks for: blank codes and texts let every row through, an empty `hoje`
  // is today. Raises error 5 for a partner that is not a positive number or an unknown state.
  static FiltroDeLinhas de(const FiltroDeLeitura& f);

  bool vazio() const;
  // Appends the index ranges of the codes (" AND ..."), a statement's narrowing to the rows that
  // may pass; `aceita` decides among them.
  void restringir(engine::Sql& sql, const engine::Connection& db) const;
  bool aceita(const LinhaDoRazao& l) const;
};

// The columns a LinhaDoRazao is read from, for a SELECT of Lancamentos whose table is named
// `tabela` in the statement ("" for the table's own name), and the reading of a row whose first
// such column is the cursor's column `primeira` (the balance is left as it was).
std::string colunasDaLinha(const std::string& tabela);
void lerLinha(const engine::Cursor& c, int primeira, LinhaDoRazao& l);
constexpr int kColunasDaLinha = 15;

// The balance of the rows of `filtro` that pass `linhas` at the end of the day before `de` (0
// without `de`): with no row filter the stored running balance, otherwise the sum of the
// earlier rows that pass.
Currency saldoAntesDe(engine::Connection& db, const FiltroDeCodigo& filtro,
                      const FiltroDeLinhas& linhas, std::optional<DateTime> de);

// Reads the register of `filtro` dated from `de` to `ate` (each optional, both included) in one
// consistent read, a row at a time. A row settled as not realised is listed with its amount but
// does not count. With `linhas`, only the rows that pass it are listed, and the balance is that
// of the listed rows: the sum of those of the code before `de` that pass, then each listed row.
class LeitorDoRazao {
 public:
  LeitorDoRazao(engine::Connection& db, const FiltroDeCodigo& filtro, std::optional<DateTime> de,
                std::optional<DateTime> ate, const FiltroDeLinhas& linhas = {});
  ~LeitorDoRazao();
  LeitorDoRazao(const LeitorDoRazao&) = delete;
  LeitorDoRazao& operator=(const LeitorDoRazao&) = delete;

  // The balance of the code at the end of the day before `de` (0 without `de`).
  Currency saldoAnterior() const { return saldoAnterior_; }
  // The next row, or null after the last; valid until the next call.
  const LinhaDoRazao* proxima();

 private:
  bool passa(const LinhaDoRazao& l) const;

  ledger::LeituraConsistente leitura_;
  FiltroDeCodigo filtro_;
  FiltroDeLinhas linhas_;
  Currency saldoAnterior_;
  Currency saldo_;
  std::unique_ptr<engine::Cursor> cursor_;
  LinhaDoRazao linha_;
};

// The order of a register's rows: the ledger's, or by amount (the most negative first; rows of
// one amount in the ledger's order). Each row keeps the balance after it in the ledger's order.
enum class OrdemDoRazao { data, valor };
// The order named "data" or "valor"; raises error 5 otherwise.
OrdemDoRazao ordemDeNome(const std::string& nome);

struct OpcoesRazao {
  FiltroDeCodigo codigo;
  std::optional<DateTime> de, ate;
  FiltroDeLinhas linhas;
  OrdemDoRazao ordem = OrdemDoRazao::data;
  int nivel = 0;  // accounts, types and centres shown by their code at this level, a deeper code
                  // by the one above it there (1: the codes under no other); 0 as they are
};

struct RazaoLido {
  Currency saldoAnterior;  // as LeitorDoRazao's
  std::vector<LinhaDoRazao> linhas;
};

// The whole register of `o` (LeitorDoRazao), in its order and at its level.
RazaoLido lerRazao(engine::Connection& db, const OpcoesRazao& o);

}  // namespace fluxora::reports
