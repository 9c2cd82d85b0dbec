// The chart of a cash-flow forecast, drawn with PLplot: the balance line over the periods (solid
// up to today, dashed after), bars of the money in and out of each period (realised, overdue and
// forecast in their own colours), transfers between the view's own accounts apart, dates as dd/mm
// and amounts in reais.
#pragma once

#include <string>
#include <vector>

#include "interno/relatorios.h"

namespace fluxora::relatorios {

struct OpcoesGrafico {
  std::string arquivo;  // ".svg" or ".png"; the extension picks the format
  std::string titulo;
  DateTime hoje;
  int largura = 1200, altura = 600;  // pixels (points in SVG)
};

// Writes the chart of `periodos` (at least one) to `o.arquivo`, replacing it. Raises error 5 for
// an extension other than .svg and .png, and error 75 when the file cannot be written.
void desenharGrafico(const std::vector<reports::PeriodoDoFluxo>& periodos, const OpcoesGrafico& o);

// The title a chart of `o` gets: what it covers, the range and the periodicity.
std::string tituloDoGrafico(const reports::OpcoesPrevisao& o, const std::string& nomeDoCodigo);

}  // namespace fluxora::relatorios
