// The CSV export: RFC 4180, one line per row after a header of the column names. With ';' as
// separator (what Brazilian spreadsheets expect) amounts take a decimal comma.
#include "relatorios/csv.h"
#include "relatorios/exportar.h"
#include "relatorios/progresso.h"

namespace fluxora::relatorios {

namespace {

// The sign is written apart from the digits because -5 / 100 is 0 and would lose it: -5 cents
// gives magnitude 5 and "-0.05". The magnitude is negated as unsigned, since the lowest int64_t
// has no positive counterpart.
std::string valorCsv(int64_t cents, char decimal) {
  const uint64_t mag = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  char b[32];
  std::snprintf(b, sizeof b, "%s%llu%c%02u", cents < 0 ? "-" : "",
                static_cast<unsigned long long>(mag / 100), decimal,
                static_cast<unsigned>(mag % 100));
  return b;
}

// "aaaa-mm-dd[ hh:mm:ss]" as "dd/mm/aaaa[ hh:mm:ss]".
std::string dataBrDeIso(const std::string& iso) {
  // A text too short to hold a date is returned as it is; substr would throw on it.
  if (iso.size() < 10) return iso;
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + iso.substr(10);
}

std::string campoCsv(const LeitorDeLinhas& l, size_t i, const OpcoesExportacao& o) {
  const engine::Value v = l.valor(i);
  if (engine::isNull(v)) return "";
  switch (l.campos()[i].tipo) {
    case TipoDeCampo::valor:
      // The decimal mark differs from the separator in both usual cases, so amounts need no
      // quotes: -123456 cents is "-1234,56" with ';' and "-1234.56" with ','.
      return valorCsv(std::get<int64_t>(v), o.separador == ';' ? ',' : '.');
    case TipoDeCampo::data:
    case TipoDeCampo::dataHora:
      return o.datasBr ? dataBrDeIso(l.texto(i)) : l.texto(i);
    default:
      return l.texto(i);
  }
}

}  // namespace

int64_t exportarCsv(engine::Connection& db, const OpcoesExportacao& o, std::ostream& out) {
  LeitorDeLinhas l(db, o);
  Progresso progresso("Exportando", l.total(), "linhas");
  std::string linha;
  // The mark goes in front of the header in the same buffer, which is cleared before the first
  // row, so it is written once.
  if (o.bom) linha = "\xEF\xBB\xBF";
  const std::vector<Campo>& campos = l.campos();
  for (size_t i = 0; i < campos.size(); ++i) {
    if (i) linha += o.separador;
    acrescentarCampo(linha, campos[i].nome, o.separador);
  }
  out << linha << "\r\n";
  int64_t n = 0;
  while (l.proxima()) {
    linha.clear();
    for (size_t i = 0; i < campos.size(); ++i) {
      if (i) linha += o.separador;
      acrescentarCampo(linha, campoCsv(l, i, o), o.separador);
    }
    out << linha << "\r\n";
    ++n;
    progresso.avancar();
  }
  return n;
}

}  // namespace fluxora::relatorios
