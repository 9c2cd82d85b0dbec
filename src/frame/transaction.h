// CDaoTrans and CHourGlass: the frame of every operation. Releasing a CDaoTrans rolls back the
// levels it left open; releasing a CHourGlass restores the pointer and drops queued input.
#pragma once

#include <cstdint>

#include "frame/engine.h"

namespace fluxora {

class CDaoTrans {
 public:
  explicit CDaoTrans(engine::Connection& db) : db_(db) {}
  ~CDaoTrans();
  CDaoTrans(const CDaoTrans&) = delete;
  CDaoTrans& operator=(const CDaoTrans&) = delete;

  // Begins a level; a failure is stamped "em CDaoTrans_BegTrans" and leaves the count unchanged.
  void BegTrans();
  // The same, with the statements of `junto` run as the outermost level begins where that costs
  // no round trip of its own (on a server); `junto.ran()` tells.
  void BegTrans(engine::Batch& junto);
  // Commits the innermost level; a failure is stamped "em CDaoTrans_ComTrans" and leaves the
  // count unchanged (so the release rolls it back).
  void ComTrans();
  // Rolls back the innermost level if one is open; ignores its own failures.
  void RollBack() noexcept;
  int32_t niveis() const { return levels_; }

 private:
  engine::Connection& db_;
  int32_t levels_ = 0;
};

class CHourGlass {
 public:
  CHourGlass() { Show(true); }
  ~CHourGlass();
  CHourGlass(const CHourGlass&) = delete;
  CHourGlass& operator=(const CHourGlass&) = delete;

  // True shows the hourglass, false the default pointer.
  void Show(bool action = false);

 private:
  bool showing_ = false;
};

}  // namespace fluxora
