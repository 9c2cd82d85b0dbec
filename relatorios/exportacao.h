// What an export writes: the entries or their history, in order, as typed fields, read row by row
// from one consistent state so that memory stays flat in the number of rows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/datetime.h"
#include "interno/banco.h"
#include "interno/relatorios.h"

namespace fluxora::relatorios {

enum class TabelaExportada { lancamentos, historico };

enum class TipoDeCampo { texto, inteiro, data, dataHora, valor, logico };

struct Campo {
  const char* nome;  // the column's name: the header of a CSV, of a spreadsheet's column
  TipoDeCampo tipo;
  double largura;  // a spreadsheet column's width, in characters
};

struct OpcoesExportacao {
  std::string arquivo;  // .csv, .xlsx or .journal
  TabelaExportada tabela = TabelaExportada::lancamentos;
  std::optional<DateTime> de, ate;  // entries by their date, history rows by the day of the change
  char separador = ',';             // CSV: ';' also writes amounts with a decimal comma
  bool bom = false;                 // CSV: a UTF-8 byte order mark first
  bool datasBr = false;             // CSV: dates as dd/mm/aaaa instead of aaaa-mm-dd
};

// The rows of the table an export asks for, in ledger order (entries by their key, history rows
// as they were written). Holds one consistent read of the connection while it lives.
class LeitorDeLinhas {
 public:
  LeitorDeLinhas(engine::Connection& db, const OpcoesExportacao& o);
  ~LeitorDeLinhas();

  const std::vector<Campo>& campos() const;
  // How many rows `proxima` will give.
  int64_t total();
  // Moves to the next row; false after the last.
  bool proxima();
  // The current row's field `i` (in the order of `campos`): null, an integer (amounts in
  // hundredths, flags 0/1) or a text (dates "aaaa-mm-dd", time stamps "aaaa-mm-dd hh:mm:ss").
  engine::Value valor(size_t i) const;
  // The same, as text ("" for null), in UTF-8 whatever the row holds: a byte that is not UTF-8,
  // or a NUL, is U+FFFD (a ledger written before such texts were refused may hold them), so
  // that every reader takes the export.
  std::string texto(size_t i) const;

 private:
  engine::Sql filtrada(const std::string& selecao) const;

  engine::Connection& db_;
  const OpcoesExportacao& o_;
  ledger::LeituraConsistente leitura_;
  std::unique_ptr<engine::Cursor> cur_;
};

// The campo of `tabela` named `nome` (its index), for the writers that place a few of them.
size_t indiceDoCampo(TabelaExportada tabela, const char* nome);

// The day a balance tree of the export is taken at: the end of the period, or without one the
// date of the last entry (today when there is none).
DateTime dataDosSaldos(engine::Connection& db, const OpcoesExportacao& o);

}  // namespace fluxora::relatorios
