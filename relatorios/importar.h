// The import of forecast entries and transfers from a CSV file whose header names its columns:
// every row through the library's own operation, the whole file as one unit of work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fluxora/fluxora.h"
#include "interno/banco.h"
#include "relatorios/codificacao.h"
#include "relatorios/lote.h"

namespace fluxora::relatorios {

struct OpcoesImportacao {
  std::string arquivo;
  bool simular = false;  // check every row, write nothing
  char separador = 0;    // 0: ',' or ';', whichever the header holds
  Codificacao codificacao = Codificacao::utf8;
};

struct ResultadoImportacao {
  int64_t lancamentos = 0, transferencias = 0;  // rows that went through their operation
  std::vector<ItemRecusado> recusas;            // by line: the first one stops a real import
  int64_t totalDeRecusas = 0;
  bool gravado = false;                // the file's rows are in the ledger
  std::vector<std::string> ignoradas;  // columns of an export read past, as the header names them
};

// Imports `o.arquivo` through `fx`, logged in on the calling thread's connection `db`. A row is a
// transfer when its destination account is given and an entry otherwise; the columns are named
// (case and accents aside) by the database's names or short ones: Data, DataReferencia
// (Referencia), Valor, Historico, CodConta (Conta, CodContaOrigem, Origem), CodRecDesp (Tipo),
// CodCentroCusto (Centro), IdParceiroComl (Parceiro), Documento, CodContaDestino (Destino),
// HistoricoEntrada, DocumentoEntrada. The other columns an export writes are accepted: Id,
// Realizado, Transferencia, Estorno and Estornado must describe a new forecast (empty, "?", 0,
// false), and the names, balances, keys, due date and user are read past (`ignoradas`). Amounts as
// the export writes them: with "," as separator
// "-1234.56" (a quoted "-1.234,56" too), with ";" the Brazilian way ("-1.234,56", "1.500" being
// fifteen hundred); dates as aaaa-mm-dd or dd/mm/aaaa. Everything or nothing stays: the first
// refused row rolls the whole file back. The rows are posted in date order, the file's order kept
// within a day: each posting then lands after the rows already in (a posting shifts the balances
// of every later row), so the cost grows with the rows, not with their square. The file is read
// twice, the first time to check every row's values and text and to note where each begins (the
// only memory the rows take). Raises Recusa (nothing imported) for a header with an unknown or
// repeated column or without Data, Valor or CodConta, a text that is not of the encoding, or a
// file that cannot be read or read again (a pipe).
ResultadoImportacao importarCsv(Fluxora& fx, engine::Connection& db, const OpcoesImportacao& o);

// A header's name as the import compares it: lower case, without accents, blanks or underscores
// ("Histórico" and "HISTORICO" are "historico").
std::string nomeDeColuna(const std::string& nome);
// An amount of a field as the import reads it, by the file's separator (see importarCsv); a text
// in no accepted form raises UsoIncorreto naming `coluna`.
Currency valorDoCsv(const std::string& texto, char separador, const char* coluna);

}  // namespace fluxora::relatorios
