// Conversion of values for statements and back from result rows.
#pragma once

#include <string>
#include <string_view>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "fluxora/recordset.h"
#include "fluxora/variant.h"
#include "frame/engine.h"

namespace fluxora {

// Amount rendering: the amount rounded to two decimals, in the storage form (hundredths).
inline engine::Value amountValue(Currency c) {
  return c.cents();
}

// A number written the Brazilian way ("1.234,5"), trimmed; blank or zero gives `def`.
// Anything else raises FX_ERRO_LANCAMENTO "Valor não numérico." with the source "NtoDB".
engine::Value NtoDB(std::string_view text, const engine::Value& def = engine::nullValue());
// The text unchanged; an empty text gives NULL when `def` is "NULL" (any case), else `def`.
engine::Value StoDB(const std::string& text, const std::string& def = "NULL");
// Kind 1: date and time to the second; 2: the date alone; 3: the time alone on the zero date.
// The zero date gives NULL for every kind; another kind raises "Formato de data inválido."
// (FX_ERRO_LANCAMENTO, source "DataSQL").
engine::Value DataSQL(DateTime d, int32_t kind);
// The date part of a Variant holding a date (or a date text) for a kind-2 column; NULL for the
// zero date, for empty and for null.
engine::Value dateValue(const Variant& v);
// A 32-bit identity where 0 means none.
inline engine::Value idValue(int32_t id) {
  return id == 0 ? engine::nullValue() : engine::Value(int64_t{id});
}
// A text where empty means none.
inline engine::Value textOrNull(const std::string& s) {
  return s.empty() ? engine::nullValue() : engine::Value(s);
}

std::string NullToStr(const Variant& v, const std::string& def = "");
bool VarToBool(const Variant& v, bool def = false);
// Null, empty or blank text gives `def`; a number, a date or a text that reads as either is
// returned unchanged; anything else raises FX_ERRO_LANCAMENTO "Valor não numérico." (no source).
Variant NullToValue(const Variant& v, const Variant& def = Variant(0));

// Reading back: a column value typed by its declaration (CURRENCY, DATE, DATETIME, BOOLEAN).
Variant fromColumn(const engine::Value& v, const std::string& declType);
Recordset toRecordset(const engine::ResultSet& rs);

// Strict conversions of a result value, raising the platform's type-mismatch error (13) for a
// null or a value of another kind.
int32_t toInt32(const Variant& v);
Currency toCurrency(const Variant& v);
std::string toStr(const Variant& v);

}  // namespace fluxora

namespace fluxora {
// The library's own result-set opener: every row of `sql`, read in full. Failures pass through
// with their source unchanged.
inline Recordset AbrirRecordset(engine::Connection& db, const engine::Sql& sql) {
  return toRecordset(db.query(sql));
}
}  // namespace fluxora
