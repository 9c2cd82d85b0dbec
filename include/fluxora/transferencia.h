// CTransferencia: a request to move money from one capital account to another.
#pragma once

#include <string>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"

namespace fluxora {

// Text writes trim and length-check (raising FX_ERRO_TRANSFERENCIA and keeping the old value);
// the amount and the date are stored unchecked and judged by Validar.
class CTransferencia {
 public:
  CTransferencia() = default;  // empty texts, amount 0, the zero date

  const std::string& CodContaOrigem() const { return codContaOrigem_; }
  void CodContaOrigem(const std::string& v);
  const std::string& CodContaDestino() const { return codContaDestino_; }
  void CodContaDestino(const std::string& v);
  Currency Valor() const { return valor_; }
  void Valor(Currency v) { valor_ = v; }
  DateTime DataDaTransferencia() const { return data_; }
  void DataDaTransferencia(DateTime v) { data_ = v; }
  const std::string& HistoricoSaida() const { return historicoSaida_; }
  void HistoricoSaida(const std::string& v);
  const std::string& HistoricoEntrada() const { return historicoEntrada_; }
  void HistoricoEntrada(const std::string& v);
  const std::string& DocumentoSaida() const { return documentoSaida_; }
  void DocumentoSaida(const std::string& v);
  const std::string& DocumentoEntrada() const { return documentoEntrada_; }
  void DocumentoEntrada(const std::string& v);

  // Library-internal: checks the request as a whole; raises FX_ERRO_TRANSFERENCIA with an empty
  // source at the first failing check, returns true otherwise (never false).
  bool Validar() const;

 private:
  std::string codContaOrigem_, codContaDestino_;
  Currency valor_;
  DateTime data_;
  std::string historicoSaida_, historicoEntrada_, documentoSaida_, documentoEntrada_;
};

}  // namespace fluxora
