/*
 * Keeps levels_ in step with the database levels opened through this object: it rises only after a
 * begin succeeds and falls only after a commit succeeds or a rollback is tried. The destructor
 * unwinds whatever remains.
 */
#include "frame/transaction.h"

#include "frame/host_internal.h"
#include "frame/raise.h"

namespace fluxora {

CDaoTrans::~CDaoTrans() {
  while (levels_ > 0) RollBack();
}

void CDaoTrans::BegTrans() {
  withStamp("em CDaoTrans_BegTrans", [&] { db_.beginLevel(); });
  ++levels_;
}

void CDaoTrans::BegTrans(engine::Batch& junto) {
  withStamp("em CDaoTrans_BegTrans", [&] { junto.runWithBegin(); });
  ++levels_;
}

void CDaoTrans::ComTrans() {
  withStamp("em CDaoTrans_ComTrans", [&] { db_.commitLevel(); });
  --levels_;
}

void CDaoTrans::RollBack() noexcept {
  if (levels_ == 0) return;
  try {
    db_.rollbackLevel();
  } catch (...) {
  }
  // Counted down even after a failed rollback, or the destructor's loop would not end.
  --levels_;
}

void CHourGlass::Show(bool action) {
  setPointer(action ? kPointerHourglass : kPointerDefault);
  showing_ = action;
}

CHourGlass::~CHourGlass() {
  if (!showing_) return;
  discardPendingInput();
  setPointer(kPointerDefault);
}

}  // namespace fluxora
