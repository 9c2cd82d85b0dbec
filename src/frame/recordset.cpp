/*
 * Holds a query result in memory as field names and rows, and looks up the current row's values by
 * name or by position.
 */
#include "fluxora/recordset.h"

#include <strings.h>

#include "fluxora/errors.h"

namespace fluxora {

Recordset::Recordset() = default;

Recordset::Recordset(std::vector<std::string> fields, std::vector<std::vector<Variant>> rows)
    : open_(true), fields_(std::move(fields)), rows_(std::move(rows)) {}

const std::vector<Variant>& Recordset::currentRow() const {
  if (EOF_()) throw FluxoraError(3021, "Nenhum registro atual.");
  return rows_[pos_];
}

// Names match regardless of case and the first match wins. An unknown name raises 3265 even when
// there is no current row.
const Variant& Recordset::Field(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (strcasecmp(fields_[i].c_str(), name.c_str()) == 0) return currentRow()[i];
  }
  throw FluxoraError(3265, "Item não encontrado nesta coleção.");
}

const Variant& Recordset::Field(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= fields_.size())
    throw FluxoraError(3265, "Item não encontrado nesta coleção.");
  return currentRow()[index];
}

// References that Field handed out earlier die here with the rows.
void Recordset::Close() noexcept {
  open_ = false;
  rows_.clear();
  fields_.clear();
  pos_ = 0;
}

}  // namespace fluxora
