// The store's changes as the write-ahead log carries them: taken from a
// store, through the bytes the log keeps (encoded, then decoded back), and
// replayed on another store. Header only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/log_change.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan::testing {

// The change AStore has to give, after it went through the log's bytes.
inline TLoggedChange TakeThroughTheLog(TXMLDBManager& AStore) {
  TLoggedChange change;
  AStore.TakeChange(change);
  TLoggedChange back;
  std::string reason;
  EXPECT_TRUE(DecodeChange(EncodeChange(change), back, reason)) << reason;
  return back;
}

// Applies AChanges to AStore in order, as a start replays the log.
inline void Replay(TXMLDBManager& AStore, const std::vector<TLoggedChange>& AChanges) {
  for (const TLoggedChange& change : AChanges) {
    std::string reason;
    ASSERT_TRUE(AStore.ApplyChange(change, reason)) << reason;
  }
}

}  // namespace vorelan::testing
