/*
 * Fills, checks and copies one ledger entry held in memory. The text and date setters check a
 * value before storing it but accept an empty one, so an entry can be built in any order; Validar
 * is the later step that insists on the required fields. CarregarDeRegistro takes a stored row
 * straight into the members without passing through those setters, while Copiar goes through them,
 * so a copied entry is checked again. Failures are raised with a stamp naming the member where
 * they arose.
 */
#include "fluxora/lancamento.h"

#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/text.h"
#include "model/schema.h"

namespace fluxora {

namespace {

// Trims, checks the text and its width and returns the value to store; raises with the
// property's stamp.
std::string checkedText(const std::string& v, const char* property, size_t width,
                        const char* message) {
  // The setters assign the result only after this returns, so a refused value leaves the member as
  // it was.
  return withStamp(std::string("em CLancamento.") + property, [&] {
    exigirTextoLegivel(v, FX_ERRO_LANCAMENTO, property);
    std::string t = text::trim(v);
    // The limit is inclusive and counted after trimming: with a width of 31, a 31-character code
    // with spaces around it passes and one of 32 is refused.
    if (text::length(t) > width) RaiseError(FX_ERRO_LANCAMENTO, message);
    return t;
  });
}

// An empty value, a date, or a text that reads as a date; anything else is refused.
Variant checkedDate(const Variant& v, const char* message, const std::string& stamp) {
  return withStamp(stamp, [&] {
    // The conversion serves only as a test. The variant goes back as it came, so a text that reads
    // as a date is stored as text.
    if (!v.isEmpty() && !v.toDate()) RaiseError(FX_ERRO_LANCAMENTO, message);
    return v;
  });
}

// A date column as the library writes it: the zero date (no date) is stored as null, and is read
// back as the zero date, so that a loaded entry copies and writes back as it was written.
Variant dataDaColuna(const Variant& v) {
  return v.isNull() ? Variant(DateTime()) : NullToValue(v);
}

// The statement that refuses a date in the two reference-date accessors.
constexpr int kDateAccessorRefusal = 10010;

// For DataReferencia this gives "em CLancamento.DataReferencia, linha: 10010"; both accessors
// share the number, and only the property name tells them apart.
std::string dateAccessorStamp(const char* property) {
  return std::string("em CLancamento.") + property +
         ", linha: " + std::to_string(kDateAccessorRefusal);
}

}  // namespace

// An empty code passes here; Validar is what refuses an entry without an account.
void CLancamento::CodConta(const std::string& v) {
  codConta_ = checkedText(v, "CodConta", schema::kCodeWidth,
                          "Código de conta de capital não pode ter mais do que 31 caracteres.");
}

void CLancamento::CodRecDesp(const std::string& v) {
  codRecDesp_ = checkedText(v, "CodRecDesp", schema::kCodeWidth,
                            "Código de receita/despesa não pode ter mais do que 31 caracteres.");
}

// Empty means the entry has no centre, which Validar accepts.
void CLancamento::CodCentroCusto(const std::string& v) {
  codCentroCusto_ =
      checkedText(v, "CodCentroCusto", schema::kCodeWidth,
                  "Código de centro de custo/lucro não pode ter mais do que 31 caracteres.");
}

void CLancamento::Documento(const std::string& v) {
  documento_ = checkedText(v, "Documento", schema::kDocumentWidth,
                           "Documento não deve ter mais do que 15 caracteres.");
}

void CLancamento::Historico(const std::string& v) {
  // The width is checked on the trimmed text before its case is changed, so a refused text never
  // reaches the member.
  historico_ = text::upper(checkedText(v, "Historico", schema::kHistoryWidth,
                                       "Histórico não deve ter mais do que 50 caracteres."));
}

void CLancamento::Realizado(const std::string& v) {
  realizado_ = withStamp("em CLancamento.Realizado", [&] {
    std::string t = text::trim(v);
    // The comparison is exact after trimming: " S " is stored as "S", but "s" is refused. Empty is
    // allowed, and Validar does not look at this field.
    if (!(t.empty() || t == "?" || t == "S" || t == "N" || t == "E"))
      RaiseError(FX_ERRO_LANCAMENTO, "Informação inválida para o campo 'Realizado'.");
    return t;
  });
}

void CLancamento::Data(const Variant& v) {
  data_ = checkedDate(v, "Data de realização inválida.", "em CLancamento.Data");
}

void CLancamento::DataReferencia(const Variant& v) {
  dataReferencia_ =
      checkedDate(v, "Data de referência inválida.", dateAccessorStamp("DataReferencia"));
}

void CLancamento::DataVencimento(const Variant& v) {
  dataVencimento_ =
      checkedDate(v, "Data de vencimento inválida.", dateAccessorStamp("DataVencimento"));
}

// Stops at the first failure and reports it by raising, so the result is true or there is none.
// Centre, partner and document are not asked for.
bool CLancamento::Validar() const {
  return withStamp("em CLancamento.Validar", [&] {
    // Tells a missing date from an unreadable one, so that each gets its own message.
    auto requireDate = [](const Variant& d, const char* missing, const char* invalid) {
      if (d.isEmpty()) RaiseError(FX_ERRO_LANCAMENTO, missing);
      if (!d.toDate()) RaiseError(FX_ERRO_LANCAMENTO, invalid);
    };
    if (codConta_.empty())
      RaiseError(FX_ERRO_LANCAMENTO, "Faltando informar o código da conta de capital.");
    if (codRecDesp_.empty())
      RaiseError(FX_ERRO_LANCAMENTO, "Faltando informar o código da receita/despesa.");
    requireDate(data_, "Faltando informar a data da previsão do lançamento.",
                "Data de previsão inválida.");
    requireDate(dataReferencia_, "Faltando informar a data de referência do lançamento.",
                "Data de referência inválida.");
    requireDate(dataVencimento_, "Faltando informar a data de vencimento do lançamento.",
                "Data de vencimento inválida.");
    if (historico_.empty())
      RaiseError(FX_ERRO_LANCAMENTO, "Faltando informar o histórico do lançamento.");
    // The amount is judged as it is stored, in hundredths: 0.004 is the zero amount it becomes.
    if (valor_.cents() == 0)
      RaiseError(FX_ERRO_LANCAMENTO, "Faltando informar o valor do lançamento.");
    if (idUsuario_ == 0)
      RaiseError(FX_ERRO_LANCAMENTO, "Faltando informar o valor para 'IdUsuario' do lançamento.");
    return true;
  });
}

// Members are assigned as the columns are read, so a raise midway leaves the earlier ones holding
// the new row's values.
void CLancamento::CarregarDeRegistro(Recordset& rs) {
  try {
    // The table lets the centre and the document be null, hence NullToStr for these two; the
    // account and type codes are declared NOT NULL and are read with plain toStr.
    codCentroCusto_ = NullToStr(rs.Field("CodCentroCusto"));
    codConta_ = toStr(rs.Field("CodConta"));
    codRecDesp_ = toStr(rs.Field("CodRecDesp"));
    data_ = dataDaColuna(rs.Field("Data"));
    dataReferencia_ = dataDaColuna(rs.Field("DataReferencia"));
    dataVencimento_ = dataDaColuna(rs.Field("DataVencimento"));
    dataId_ = toStr(rs.Field("DataId"));
    documento_ = NullToStr(rs.Field("Documento"));
    estornado_ = VarToBool(rs.Field("Estornado"));
    estorno_ = VarToBool(rs.Field("Estorno"));
    historico_ = toStr(rs.Field("Historico"));
    id_ = toInt32(rs.Field("Id"));
    idConcorrencia_ = toInt32(NullToValue(rs.Field("IdConcorrencia")));
    idParceiroComl_ = toInt32(NullToValue(rs.Field("IdParceiroComl")));
    idUsuario_ = toInt32(rs.Field("IdUsuario"));
    realizado_ = toStr(rs.Field("Realizado"));
    saldoConta_ = toCurrency(rs.Field("SaldoConta"));
    saldoRecDesp_ = toCurrency(rs.Field("SaldoRecDesp"));
    saldoCentroCusto_ = toCurrency(NullToValue(rs.Field("SaldoCentroCusto")));
    saldoParceiroComl_ = toCurrency(NullToValue(rs.Field("SaldoParceiroComl")));
    saldoGlobal_ = toCurrency(rs.Field("SaldoGlobal"));
    const int32_t transferencia = toInt32(NullToValue(rs.Field("Transferencia")));
    // Tested while still 32 bits wide, because the cast below would wrap silently: 256 would
    // become 0 and -1 would become 255.
    if (transferencia < 0 || transferencia > 255) throw FluxoraError(6, "Estouro de capacidade.");
    transferencia_ = static_cast<uint8_t>(transferencia);
    valor_ = toCurrency(rs.Field("Valor"));
    valorPago_ = toCurrency(NullToValue(rs.Field("ValorPago")));
  } catch (...) {
    // This handler keeps only sources of its own capital-E form; the calling operation's
    // handler, which looks for a lower-case "em ", then puts its own stamp in their place.
    rethrowStamped("Em CLancamento.CarregarDeRegistro", "Em ");
  }
}

// The source is untouched. A loaded value that a setter refuses, such as a Realizado outside its
// accepted set, makes the copy raise instead of passing through.
CLancamento CLancamento::Copiar() const {
  return withStamp("em CLancamento.Copiar", [&] {
    CLancamento c;
    c.CodCentroCusto(codCentroCusto_);
    c.CodConta(codConta_);
    c.CodRecDesp(codRecDesp_);
    c.Data(data_);
    c.DataReferencia(dataReferencia_);
    c.DataVencimento(dataVencimento_);
    c.DataId(dataId_);
    c.Documento(documento_);
    c.Estornado(estornado_);
    c.Estorno(estorno_);
    // This setter turns the text to upper case, so the copy of a loaded entry whose text kept its
    // case can differ from its source here.
    c.Historico(historico_);
    c.Id(id_);
    c.IdConcorrencia(idConcorrencia_);
    c.IdParceiroComl(idParceiroComl_);
    c.IdUsuario(idUsuario_);
    c.Realizado(realizado_);
    c.SaldoCentroCusto(saldoCentroCusto_);
    c.SaldoConta(saldoConta_);
    c.SaldoGlobal(saldoGlobal_);
    c.SaldoParceiroComl(saldoParceiroComl_);
    c.SaldoRecDesp(saldoRecDesp_);
    c.Transferencia(transferencia_);
    c.Valor(valor_);
    c.ValorPago(valorPago_);
    return c;
  });
}

}  // namespace fluxora
