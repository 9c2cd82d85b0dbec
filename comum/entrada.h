// What people type on the command line, read whole and in one place each: amounts the
// Brazilian way, dates, whole numbers and choices. A text that fits no accepted form raises
// UsoIncorreto naming where it was typed (`onde`, e.g. "--valor") and listing the forms; nothing
// is rounded, cut or guessed. (The automation interface keeps its own "."-decimal forms.)
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"

namespace fluxora::comum {

// "." only groups thousands, "," separates at most two decimals: "1500", "1.500" (mil e
// quinhentos), "1.234,56", "-100,00", "+0,5". Blanks around are ignored.
Currency lerValor(const std::string& texto, const std::string& onde);

// A day: "dd/mm/aaaa" (one-digit day or month too) or "aaaa-mm-dd". A time of day is refused
// (entries keep the day alone), and so are two-digit years and days before 1900 (a typing error:
// 30/12/1899 is the ledger's "no date").
DateTime lerData(const std::string& texto, const std::string& onde);

// A whole number within [minimo, maximo]: an optional sign and digits, nothing else.
int32_t lerNumero(const std::string& texto, const std::string& onde, int64_t minimo = INT32_MIN,
                  int64_t maximo = INT32_MAX);

// A text as typed, kept as it is when it is UTF-8 (the encoding of the ledger's texts) without
// NUL; any other is refused naming the byte.
std::string lerTexto(const std::string& texto, const std::string& onde);

// One of `escolhas`, exactly as written there.
std::string lerEscolha(const std::string& texto, const std::string& onde,
                       std::initializer_list<const char*> escolhas);

}  // namespace fluxora::comum
