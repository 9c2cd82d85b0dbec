// What a host's Cursor holds: its reader on the thread's connection and its current row.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fluxora/cursor.h"
#include "frame/engine.h"
#include "frame/session.h"

namespace fluxora {

struct Cursor::Impl {
  // Takes `leitor`, a reader of the calling thread's connection.
  explicit Impl(std::unique_ptr<engine::Cursor> leitor);
  ~Impl();

  std::shared_ptr<CursorAberto> aberto;  // none once closed
  std::thread::id dono = std::this_thread::get_id();
  std::vector<std::string> nomes, tipos;  // the columns' names and declared types
  std::vector<Variant> linha;             // the current row; empty before it and past the last
};

}  // namespace fluxora
