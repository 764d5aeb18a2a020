// A file that only grows by whole lines: each Append adds its bytes at the
// end in one write, or leaves the file as it was. A journal is kept this way,
// so that a full disk or a crash never leaves half a line for the next one
// to be glued to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/open_file.h"

namespace vorelan {

class TAppendFile {
 public:
  // Opens AFileName for appending, creating it (0644 before the umask) when
  // absent. An end left without its final line break (the power went
  // between a write and its sync) is cut back to the last whole line. False
  // with Reason.
  bool Open(const std::string& AFileName, std::string& Reason);
  bool IsOpen() const { return fFile.IsOpen(); }
  const std::string& FileName() const { return fFileName; }
  void Close() { fFile.Close(); }

  // Adds Bytes at the end of the file, whole or not at all: a write the
  // system takes only in part is undone. False with Reason.
  bool Append(std::string_view Bytes, std::string& Reason);
  // Makes what was appended survive a power cut. False with Reason.
  bool Sync(std::string& Reason);

 private:
  // The size of a file of Size bytes once an unfinished last line is cut
  // away: just after its last "\n", 0 when it holds none. Reads backwards in
  // small blocks through ReadAt(buffer, length, offset), true when it read
  // them all.
  static bool WholeLinesSize(const std::function<bool(char*, size_t, uint64_t)>& ReadAt,
                             uint64_t Size, uint64_t& Whole);

  std::string fFileName;
  TOpenFile fFile;
};

}  // namespace vorelan
