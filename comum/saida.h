// What the faces write: listings for people and for programs, amounts and dates for people, and
// notices.
//
// A listing is a Tabela of typed cells, written in one of three forms:
//   tabela  aligned columns for people: amounts as 1.234,56 and dates as dd/mm/aaaa; numbers and
//           amounts to the right, texts to the left; every column is as wide as its longest
//           cell, so no text is ever cut;
//   csv     for programs: a header line of the column keys, then one line per row, fields
//           quoted as RFC 4180 has it; amounts as "." decimals (-1234.56), dates as aaaa-mm-dd,
//           an empty cell as an empty field;
//   json    for programs: one array of objects keyed by the column keys, on one line; amounts
//           as "." decimal strings ("-1234.56"), dates as "aaaa-mm-dd", whole numbers as
//           numbers, an empty cell as null.
// A command offers the forms with the option `--formato` (see commands.h, `declararFormato`).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"

namespace fluxora::comum {

enum class Formato { Tabela, Csv, Json };

// A cell: empty, a text, a whole number, an amount or a day.
using Celula = std::variant<std::monostate, std::string, int64_t, Currency, DateTime>;

// Who a column is written for: everyone, or only people (the table) or only programs (csv, json),
// where the two want a value in different shapes (a code indented by its level for people, the
// bare code and its level for programs).
enum class Para { Todos, Pessoas, Programas, Nenhum };  // Nenhum: left out of this listing

struct Coluna {
  std::string chave;   // the name for programs: csv header, json key ("valor")
  std::string titulo;  // the heading for people ("Valor")
  Para para = Para::Todos;
};

// How a row stands out in a table written in colours (amounts below zero are red anyway).
enum class Destaque { nenhum, vencido };

class Tabela {
 public:
  explicit Tabela(std::vector<Coluna> colunas);

  // Adds a row with one cell per column, in the columns' order.
  void linha(std::vector<Celula> celulas, Destaque destaque = Destaque::nenhum);
  size_t linhas() const { return linhas_.size(); }
  // With `cores`, the table for people marks its rows with the terminal's colour codes: amounts
  // below zero in red, overdue rows in yellow.
  void escrever(std::FILE* out, Formato formato, bool cores = false) const;

 private:
  // The columns written in `formato`, by index.
  std::vector<size_t> colunasDe(Formato formato) const;
  void escreverParaPessoas(std::FILE* out, bool cores) const;
  void escreverCsv(std::FILE* out) const;
  void escreverJson(std::FILE* out) const;

  std::vector<Coluna> colunas_;
  std::vector<std::vector<Celula>> linhas_;
  std::vector<Destaque> destaques_;
};

// An amount for people: "-1.234,56" (rounded to hundredths, halves away from zero).
std::string valorBr(Currency c);
// The same, in red when below zero and `cores` (a terminal that shows colours).
std::string valorEmCores(Currency c, bool cores);
// The day of a date for people: "05/03/2027" (a time of day is never shown).
std::string dataBr(DateTime d);
// "1.234.567": a count for people.
std::string milharesBr(int64_t n);
// "1 lançamento", "21.761 lançamentos": a count with its noun in the singular or the plural.
std::string contagem(int64_t n, const char* um, const char* varios);

// A warning to the person running `comando` ("razao"): something to look at. On standard error,
// so that standard output carries only the data.
void aviso(const std::string& comando, const std::string& texto);
// What `comando` did, when its result is not on standard output (a file written): on standard
// error too, without the warning's label.
void informar(const std::string& comando, const std::string& texto);

}  // namespace fluxora::comum
