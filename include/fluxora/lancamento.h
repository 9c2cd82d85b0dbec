// CLancamento: the value object of one forecast entry, its data and running balances.
#pragma once

#include <cstdint>
#include <string>

#include "fluxora/currency.h"
#include "fluxora/recordset.h"
#include "fluxora/variant.h"

namespace fluxora {

// Property reads return the stored field; writes with checks raise FX_ERRO_LANCAMENTO with the
// property's message and stamp and leave the field unchanged. The object is never tied to a
// row: changing it changes nothing in the database.
class CLancamento {
 public:
  CLancamento() = default;  // zeros, empty texts, false flags, empty dates

  int32_t Id() const { return id_; }
  void Id(int32_t v) { id_ = v; }
  const std::string& CodConta() const { return codConta_; }
  void CodConta(const std::string& v);  // trimmed; more than 31 characters refused
  const std::string& CodRecDesp() const { return codRecDesp_; }
  void CodRecDesp(const std::string& v);  // trimmed; more than 31 characters refused
  Currency Valor() const { return valor_; }
  void Valor(Currency v) { valor_ = v; }
  const std::string& DataId() const { return dataId_; }
  void DataId(const std::string& v) { dataId_ = v; }
  const Variant& Data() const { return data_; }
  void Data(const Variant& v);  // empty, a date, or a text that reads as a date
  const std::string& Documento() const { return documento_; }
  void Documento(const std::string& v);  // trimmed; more than 15 characters refused
  const std::string& Historico() const { return historico_; }
  void Historico(const std::string& v);  // trimmed, upper case; more than 50 characters refused
  bool Estorno() const { return estorno_; }
  void Estorno(bool v) { estorno_ = v; }
  bool Estornado() const { return estornado_; }
  void Estornado(bool v) { estornado_ = v; }
  int32_t IdUsuario() const { return idUsuario_; }
  void IdUsuario(int32_t v) { idUsuario_ = v; }
  uint8_t Transferencia() const { return transferencia_; }
  void Transferencia(uint8_t v) { transferencia_ = v; }
  const std::string& Realizado() const { return realizado_; }
  void Realizado(const std::string& v);  // "", "?", "S", "N" or "E" after trimming
  int32_t IdConcorrencia() const { return idConcorrencia_; }
  const std::string& CodCentroCusto() const { return codCentroCusto_; }
  void CodCentroCusto(const std::string& v);  // trimmed; more than 31 characters refused
  int32_t IdParceiroComl() const { return idParceiroComl_; }
  void IdParceiroComl(int32_t v) { idParceiroComl_ = v; }

  // Checks that the entry is complete for posting; raises at the first missing value
  // (stamp "em CLancamento.Validar"). Returns true when all pass, never false.
  bool Validar() const;
  // Fills the fields from the current row of `rs` (every column of Lancamentos) without the
  // checks of the writes. A failure is raised with the stamp "Em CLancamento.CarregarDeRegistro";
  // fields already copied keep their new values.
  void CarregarDeRegistro(Recordset& rs);

  Currency SaldoConta() const { return saldoConta_; }
  void SaldoConta(Currency v) { saldoConta_ = v; }
  Currency SaldoRecDesp() const { return saldoRecDesp_; }
  void SaldoRecDesp(Currency v) { saldoRecDesp_ = v; }
  Currency SaldoCentroCusto() const { return saldoCentroCusto_; }
  void SaldoCentroCusto(Currency v) { saldoCentroCusto_ = v; }
  Currency SaldoParceiroComl() const { return saldoParceiroComl_; }
  void SaldoParceiroComl(Currency v) { saldoParceiroComl_ = v; }
  Currency SaldoGlobal() const { return saldoGlobal_; }
  void SaldoGlobal(Currency v) { saldoGlobal_ = v; }

  // An independent copy made through the property writes (so its history is upper case);
  // a refused value raises with the stamp of the refusing property.
  CLancamento Copiar() const;

  void IdConcorrencia(int32_t v) { idConcorrencia_ = v; }
  const Variant& DataReferencia() const { return dataReferencia_; }
  void DataReferencia(const Variant& v);
  const Variant& DataVencimento() const { return dataVencimento_; }
  void DataVencimento(const Variant& v);
  Currency ValorPago() const { return valorPago_; }
  void ValorPago(Currency v) { valorPago_ = v; }

 private:
  int32_t id_ = 0;
  std::string codConta_;
  std::string codRecDesp_;
  std::string codCentroCusto_;
  int32_t idParceiroComl_ = 0;
  Currency valor_;
  std::string dataId_;
  Variant data_;
  std::string documento_;
  std::string historico_;
  bool estorno_ = false;
  bool estornado_ = false;
  int32_t idUsuario_ = 0;
  uint8_t transferencia_ = 0;
  std::string realizado_;
  Currency saldoConta_, saldoRecDesp_, saldoCentroCusto_, saldoParceiroComl_, saldoGlobal_;
  int32_t idConcorrencia_ = 0;
  Variant dataReferencia_;
  Variant dataVencimento_;
  Currency valorPago_;
};

}  // namespace fluxora
