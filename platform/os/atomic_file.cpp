// A file's replacement in one call, through the file system seam.
#include "platform/os/atomic_file.h"

#include <algorithm>
#include <memory>

#include "platform/os/file_replacement.h"
#include "platform/os/file_system.h"
#include "platform/os/whole_files.h"

namespace vorelan {

bool IsTemporaryNameFor(std::string_view Name, std::string_view TargetName) {
  constexpr size_t kRandom = 6;  // the "XXXXXX" a temporary's name ends with
  // The length test comes first because it keeps the index and the six-character range below
  // inside Name: for "a.txt", only names of 5 + 1 + 6 = 12 characters go on.
  if (Name.size() != TargetName.size() + 1 + kRandom || !Name.starts_with(TargetName) ||
      Name[TargetName.size()] != '.') {
    return false;
  }
  return std::all_of(Name.end() - kRandom, Name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

bool ReplaceFileWith(const std::string& AFileName, std::string_view AText, std::string& Reason) {
  return ReplaceFileWith(SystemFileSystem(), AFileName, AText, Reason);
}

bool ReplaceFileWithCopy(const std::string& ASource, const std::string& ATarget,
                         std::string& Reason) {
  TFileSystem& files = SystemFileSystem();
  std::string why;
  // Opened and measured before Begin, so a source that cannot be read creates no temporary beside
  // ATarget.
  const std::unique_ptr<TFile> source = files.OpenForReading(ASource, why);
  uint64_t size = 0;
  if (!source || !source->Size(size, why)) {
    Reason = "lecture de " + ASource + " : " + why;
    return false;
  }
  TFileReplacement replacement(files);
  // The first step to fail ends the chain with its own Reason; if the copy fails, the destructor
  // of replacement removes the temporary. Bytes added to the source after Size are not copied.
  return replacement.Begin(ATarget, Reason) &&
         replacement.File().AppendFrom(*source, 0, size, Reason) && replacement.Commit(Reason);
}

}  // namespace vorelan
