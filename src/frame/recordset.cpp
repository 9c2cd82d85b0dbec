/*
 * Serves a result held wholly in memory: the field accessors turn a name or number into a column
 * index through colunas, then take that column from the row at pos_.
 */
#include "fluxora/recordset.h"

#include "frame/colunas.h"

namespace fluxora {

Recordset::Recordset() = default;

Recordset::Recordset(std::vector<std::string> fields, std::vector<std::vector<Variant>> rows)
    : open_(true), fields_(std::move(fields)), rows_(std::move(rows)) {}

const std::vector<Variant>& Recordset::currentRow() const {
  if (EOF_()) colunas::semRegistroAtual();
  return rows_[pos_];
}

const std::string& Recordset::FieldName(int i) const {
  return fields_[colunas::indice(fields_, i)];
}

const Variant& Recordset::Field(const std::string& name) const {
  const size_t i = colunas::indice(fields_, name);
  return currentRow()[i];
}

const Variant& Recordset::Field(int index) const {
  const size_t i = colunas::indice(fields_, index);
  return currentRow()[i];
}

// References returned earlier by Field, currentRow or FieldName dangle after this.
void Recordset::Close() noexcept {
  open_ = false;
  rows_.clear();
  fields_.clear();
  pos_ = 0;
}

}  // namespace fluxora
