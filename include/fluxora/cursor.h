// A cursor: the rows of a host's query read one at a time, for results too large to hold in
// memory as a Recordset (AbrirCursorFX).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fluxora/variant.h"

namespace fluxora {

// Values come typed as in a Recordset. The rows are those of the moment the query was opened.
// A cursor belongs to the thread that opened it and lives on its connection: closing the
// connection (InicializarFX again, releasing a Fluxora object) ends it, and its next Proximo()
// raises FX_ERRO_NAO_INICIALIZADO. On a database file, an operation run while a cursor is
// still being read first reads the rest of its rows into memory; on a server the rows wait
// there.
class Cursor {
 public:
  Cursor(Cursor&&) noexcept;
  Cursor& operator=(Cursor&&) noexcept;
  ~Cursor();

  // Moves to the next row (the first one at the first call); false past the last. Raises
  // FluxoraError for the engine's failures, on another thread than the cursor's own, and from
  // inside a host callback.
  bool Proximo();

  int FieldCount() const;
  // The name of column `i` (from 0); FluxoraError (3265, "Item não encontrado nesta coleção.")
  // for a column that does not exist.
  const std::string& FieldName(int i) const;
  const std::vector<std::string>& FieldNames() const;
  // The current row's value of a column, by index or by name (compared without regard to case):
  // FluxoraError 3265 for a column that does not exist, 3021 ("Nenhum registro atual.") before
  // the first Proximo() and past the last row.
  const Variant& Field(int i) const;
  const Variant& Field(const std::string& name) const;

  // Ends the cursor before its last row; quiet, also when it has ended already.
  void Close() noexcept;

  struct Impl;

 private:
  friend class Fluxora;
  explicit Cursor(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace fluxora
