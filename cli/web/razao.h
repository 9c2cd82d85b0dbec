// The register as the web face shows it: the entries of one code of a dimension (with its
// sub-codes) in ledger order, filtered by period and state, a page at a time, each with the
// running balance of that code after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "frame/engine.h"

namespace fluxora::web {

enum class Dimensao { global, conta, tipo, centro, parceiro };

// "conta", "tipo", "centro", "parceiro", "global" (anything else: nullopt).
std::optional<Dimensao> dimensaoDeNome(const std::string& nome);
const char* nomeDaDimensao(Dimensao d);

// Whether a row belongs to a code of a dimension with its sub-codes, as the stored balances count
// it: its code begins with the code (without regard to case), a row of exactly the transfer type
// belongs only to that type itself, a partner is matched by its Id, every row is global. Raises
// error 5 with a Portuguese message for a partner code that is not a number.
class Pertinencia {
 public:
  Pertinencia(Dimensao dim, const std::string& codigo);
  bool operator()(const std::string& conta, const std::string& tipo, const std::string& centro,
                  int32_t parceiro) const;

 private:
  Dimensao dim_;
  std::string codigo_;
  int32_t parceiro_ = 0;
};

struct FiltroDoRazao {
  Dimensao dimensao = Dimensao::global;
  std::string codigo;  // with its sub-codes; a partner's Id; ignored for the global dimension
  std::optional<DateTime> de, ate;
  std::string situacao;  // "" every state, or one of "?", "S", "N", "E"
  int pagina = 1;        // from 1
  int porPagina = 50;
};

struct LinhaDoRazao {
  int32_t id = 0, parceiro = 0, idConcorrencia = 0, transferencia = 0;
  DateTime data;
  std::string conta, tipo, centro, historico, documento, realizado;
  Currency valor, valorPago;
  Currency saldo;  // the balance of the filter's code after this row
  bool estorno = false, estornado = false;
};

struct Razao {
  Currency saldoAnterior;  // the balance before the page's first row
  Currency saldoFinal;     // the balance after the last row of the period
  std::vector<LinhaDoRazao> linhas;
  int64_t total = 0;  // rows of every page
  int paginas = 1;
};

// The rows that belong to the filter's code (Pertinencia); a settled-as-not-realised row is
// listed but does not count.
Razao lerRazao(engine::Connection& db, const FiltroDoRazao& f);

}  // namespace fluxora::web
