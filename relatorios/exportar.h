// Exports of the ledger: CSV, a spreadsheet, a plain-text accounting journal. Each streams its
// rows (memory flat in their number) and shows its progress on a terminal.
#pragma once

#include <cstdint>
#include <ostream>

#include "interno/banco.h"
#include "relatorios/exportacao.h"

namespace fluxora::relatorios {

enum class FormatoDeArquivo { csv, xlsx, journal };

// The format the extension of `arquivo` names (.csv, .xlsx, .journal, in any case); raises
// UsoIncorreto for another.
FormatoDeArquivo formatoDeArquivo(const std::string& arquivo);

// Writes `o.arquivo` in the format its extension names (.csv, .xlsx, .journal), replacing it;
// returns the rows written. Raises error 5 for another extension or a journal of the history,
// error 75 when the file cannot be written (a partial file is removed).
int64_t exportar(engine::Connection& db, const OpcoesExportacao& o);

// The writers, each on a stream of its own (the spreadsheet writes its file by itself).
int64_t exportarCsv(engine::Connection& db, const OpcoesExportacao& o, std::ostream& out);
int64_t exportarXlsx(engine::Connection& db, const OpcoesExportacao& o);
int64_t exportarJournal(engine::Connection& db, const OpcoesExportacao& o, std::ostream& out);

}  // namespace fluxora::relatorios
