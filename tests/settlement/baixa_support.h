// Helpers of the settlement tests: building requests and reading rows and history back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/ledger_fixture.h"

namespace fluxora::testing {

CBaixa pedido(const CLancamento& e, int32_t tipo, const Variant& data, Currency valor);

enum Coluna { kConta, kRecDesp, kCentro, kParceiro, kGlobal };
inline const char* const kColunas[] = {"SaldoConta", "SaldoRecDesp", "SaldoCentroCusto",
                                       "SaldoParceiroComl", "SaldoGlobal"};

// A row of Lancamentos as stored (amounts in hundredths).
struct Linha {
  int32_t id = 0;
  std::string dataId, conta, tipo, centro, realizado;
  bool temCentro = false, temParceiro = false;
  int64_t parceiro = 0, valor = 0;
  int64_t saldo[5] = {};
  int64_t concorrencia = 0, transferencia = 0;
  bool estornado = false, estorno = false;
  std::string data;
};
bool operator==(const Linha& a, const Linha& b);
std::map<int32_t, Linha> lerLinhas(engine::Connection& db);
// The number of rows of HistoricosDeLancamentos.
int64_t linhasDeHistorico(engine::Connection& db);

// The history rows of entry `id`, as "IdAcao" numbers in insertion order.
std::vector<int64_t> acoesDoHistorico(engine::Connection& db, int32_t id);

}  // namespace fluxora::testing
