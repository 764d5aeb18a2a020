// What the append-only file does the same on every system: finding where
// its last whole line ends.
#include "platform/os/append_file.h"

namespace vorelan {

bool TAppendFile::WholeLinesSize(const std::function<bool(char*, size_t, uint64_t)>& ReadAt,
                                 uint64_t Size, uint64_t& Whole) {
  char block[4096];
  uint64_t end = Size;
  while (end > 0) {
    const uint64_t length = end < sizeof block ? end : sizeof block;
    const uint64_t start = end - length;
    if (!ReadAt(block, static_cast<size_t>(length), start)) return false;
    for (uint64_t i = length; i > 0; --i) {
      if (block[i - 1] == '\n') {
        Whole = start + i;
        return true;
      }
    }
    end = start;
  }
  Whole = 0;
  return true;
}

}  // namespace vorelan
