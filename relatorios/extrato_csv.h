// A bank statement in a CSV file whose header names its columns (case and accents aside): Data,
// Valor, Historico or Descricao, Documento and Id (the bank's id of the line); other columns are
// left out and said so. Amounts and dates as `importar` reads them.
#pragma once

#include <string>

#include "fluxora/conciliacao.h"

namespace fluxora::relatorios {

// Reads `arquivo`, whose text is in `codificacao` ("utf-8", or "cp1252" for Windows-1252, as
// spreadsheets on Windows write it). Raises Recusa naming the line for a file that cannot be
// read, a text that is not in that encoding, a header without Data or Valor, or a value that is
// not what its column takes.
ExtratoLido lerExtratoCsv(const std::string& arquivo, const std::string& codificacao);

// The encodings `lerExtratoCsv` takes, checked as an option's value (`onde`).
std::string lerCodificacao(const std::string& texto, const std::string& onde);

}  // namespace fluxora::relatorios
