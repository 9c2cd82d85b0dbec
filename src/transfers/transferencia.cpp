#include "fluxora/transferencia.h"

#include "frame/raise.h"
#include "frame/text.h"
#include "model/schema.h"

namespace fluxora {

namespace {

const char* const kCodigoLongo = "Código de conta não pode ter mais do que 31 caracteres.";
const char* const kHistoricoLongo = "Histórico não deve ter mais do que 50 caracteres.";
const char* const kDocumentoLongo = "Documento não deve ter mais do que 15 caracteres.";
const char* const kDataInvalida = "Data de transferência inválida.";

// Trims and checks the text and the width of a text being assigned to `propriedade`; returns the
// value to store, or raises with the property's stamp (the stored value then stays as it was).
std::string textoAtribuido(const std::string& v, size_t largura, const char* mensagem,
                           const char* stamp, const char* propriedade) {
  return withStamp(stamp, [&] {
    exigirTextoLegivel(v, FX_ERRO_TRANSFERENCIA, propriedade);
    std::string t = text::trim(v);
    if (text::length(t) > largura) RaiseError(FX_ERRO_TRANSFERENCIA, mensagem);
    return t;
  });
}

// The short date text read back as a date; a text holding a time alone is a time on the zero
// date, as the platform reads it.
std::optional<DateTime> lerDataCurta(const std::string& s) {
  if (auto d = DateTime::parse(s)) return d;
  return DateTime::parse("30/12/1899 " + s);
}

void exigirConta(const std::string& codigo, const char* faltando) {
  const std::string t = text::trim(codigo);
  if (text::length(t) > static_cast<size_t>(schema::kCodeWidth))
    RaiseError(FX_ERRO_TRANSFERENCIA, kCodigoLongo);
  if (t.empty()) RaiseError(FX_ERRO_TRANSFERENCIA, faltando);
}

}  // namespace

void CTransferencia::CodContaOrigem(const std::string& v) {
  codContaOrigem_ = textoAtribuido(v, schema::kCodeWidth, kCodigoLongo,
                                   "em CTransferencia.CodContaOrigem", "CodContaOrigem");
}

void CTransferencia::CodContaDestino(const std::string& v) {
  codContaDestino_ = textoAtribuido(v, schema::kCodeWidth, kCodigoLongo,
                                    "em CTransferencia.CodContaDestino", "CodContaDestino");
}

void CTransferencia::HistoricoSaida(const std::string& v) {
  historicoSaida_ = textoAtribuido(v, schema::kHistoryWidth, kHistoricoLongo,
                                   "em CTransferencia.HistoricoSaida", "HistoricoSaida");
}

void CTransferencia::HistoricoEntrada(const std::string& v) {
  historicoEntrada_ = textoAtribuido(v, schema::kHistoryWidth, kHistoricoLongo,
                                     "em CTransferencia.HistoricoEntrada", "HistoricoEntrada");
}

void CTransferencia::DocumentoSaida(const std::string& v) {
  documentoSaida_ = textoAtribuido(v, schema::kDocumentWidth, kDocumentoLongo,
                                   "em CTransferencia_DocumentoSaida", "DocumentoSaida");
}

void CTransferencia::DocumentoEntrada(const std::string& v) {
  documentoEntrada_ = textoAtribuido(v, schema::kDocumentWidth, kDocumentoLongo,
                                     "em CTransferencia_DocumentoEntrada", "DocumentoEntrada");
}

// No handler of its own: the operation that runs it stamps the failure.
bool CTransferencia::Validar() const {
  if (valor_.cents() == 0)  // the amount as stored, in hundredths
    RaiseError(FX_ERRO_TRANSFERENCIA, "Valor de transferência não pode ser zero.");
  // The date is judged as the Brazilian short date text ("dd/mm/aaaa") it renders to.
  const std::string curta = data_.shortBr();
  const size_t tamanho = text::length(curta);
  if (tamanho < 10 && tamanho != 8)
    RaiseError(FX_ERRO_TRANSFERENCIA,
               "Data incompleta. Deve ser no formato dd/mm/aaaa ou dd/mm/aa.");
  // Any day of the calendar, as a posting takes, but the zero date's: it stands for no date.
  // A forecast looks years ahead.
  const std::optional<DateTime> lida = lerDataCurta(curta);
  if (!lida || lida->dayNumber() == DateTime().dayNumber())
    RaiseError(FX_ERRO_TRANSFERENCIA, kDataInvalida);
  if (text::trim(historicoSaida_).empty())
    RaiseError(FX_ERRO_TRANSFERENCIA, "Informar histórico de saída.");
  if (text::trim(historicoEntrada_).empty())
    RaiseError(FX_ERRO_TRANSFERENCIA, "Informar histórico de entrada.");
  exigirConta(codContaOrigem_, "Informar código da conta de orígem.");
  exigirConta(codContaDestino_, "Informar código da conta de destino.");
  return true;
}

}  // namespace fluxora
