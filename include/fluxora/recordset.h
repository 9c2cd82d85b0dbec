// A result set: the rows of one query, read in full when it is opened (a snapshot).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fluxora/variant.h"

namespace fluxora {

// Result-set kinds a host may ask for (they all behave as snapshots here).
enum RecordsetType : int32_t {
  dbOpenTable = 1,
  dbOpenDynaset = 2,
  dbOpenSnapshot = 4,
  dbOpenForwardOnly = 8,
  dbOpenDynamic = 16,
};

// Column values come back typed by the column's declaration: amounts and balances as Currency,
// dates as dates, flags as booleans, other numbers as integers, texts as texts, NULL as null.
class Recordset {
 public:
  Recordset();  // closed, without rows
  Recordset(std::vector<std::string> fields, std::vector<std::vector<Variant>> rows);

  // The full row count, 0 when empty.
  long RecordCount() const { return static_cast<long>(rows_.size()); }
  bool EOF_() const { return !open_ || pos_ >= rows_.size(); }
  bool BOF() const { return !open_ || rows_.empty(); }
  void MoveFirst() { pos_ = 0; }
  void MoveLast() { pos_ = rows_.empty() ? 0 : rows_.size() - 1; }
  // Moves to the next row; at the end EOF_() becomes true.
  void MoveNext() {
    if (pos_ < rows_.size()) ++pos_;
  }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // FluxoraError (3265, "Item não encontrado nesta coleção.") for a column that does not exist.
  const std::string& FieldName(int i) const;
  const std::vector<std::string>& FieldNames() const { return fields_; }
  // The current row's value of the named column (compared without regard to case).
  // Throws FluxoraError (3265, "Item não encontrado nesta coleção.") for an unknown name and
  // (3021, "Nenhum registro atual.") when there is no current row.
  const Variant& Field(const std::string& name) const;
  const Variant& Field(int index) const;
  const std::vector<std::vector<Variant>>& Rows() const { return rows_; }

  bool isOpen() const { return open_; }
  // Closing is quiet: closing twice, or a never-opened set, is fine.
  void Close() noexcept;

 private:
  const std::vector<Variant>& currentRow() const;
  bool open_ = false;
  std::vector<std::string> fields_;
  std::vector<std::vector<Variant>> rows_;
  size_t pos_ = 0;
};

}  // namespace fluxora
