// What the file system seam does the same way on every system: the folder of
// a name, and the copy of a run of one file into another through memory.
#include "platform/os/file_system.h"

#include <algorithm>

namespace vorelan {

namespace {

// Where the separators of a name may stand: Windows takes both.
bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

}  // namespace

std::string FolderOf(const std::string& AFileName) {
  size_t slash = AFileName.size();
  while (slash > 0 && !IsSeparator(AFileName[slash - 1])) --slash;
  if (slash == 0) return ".";
  // The separator itself ends the folder only at the root ("/", "C:\").
  size_t end = slash - 1;
  while (end > 0 && IsSeparator(AFileName[end - 1])) --end;
#ifdef _WIN32
  if (end == 2 && AFileName[1] == ':') return AFileName.substr(0, slash);
#endif
  if (end == 0) return AFileName.substr(0, 1);
  return AFileName.substr(0, end);
}

bool TFile::AppendThroughMemory(TFile& Source, uint64_t SourceOffset, uint64_t Length,
                                std::string& Reason) {
  constexpr uint64_t kChunk = uint64_t{1} << 20;
  std::string chunk(static_cast<size_t>(std::min(Length, kChunk)), '\0');
  while (Length > 0) {
    const size_t ask = static_cast<size_t>(std::min<uint64_t>(Length, chunk.size()));
    size_t got = 0;
    if (!Source.ReadAt(SourceOffset, chunk.data(), ask, got, Reason)) return false;
    if (got == 0) {
      Reason = "copie de " + Source.Name() + " vers " + Name() + " : source plus courte que prévu";
      return false;
    }
    if (!Append(std::string_view(chunk.data(), got), Reason)) return false;
    SourceOffset += got;
    Length -= got;
  }
  return true;
}

}  // namespace vorelan
