// The one-call helpers over the seam: the same steps on every system, what
// differs by system being the seam's.
#include "platform/os/whole_files.h"

#include <memory>

#include "platform/os/file_replacement.h"

namespace vorelan {

namespace {

// Text split at CR LF, LF and lone CR; a last line without its end counts.
std::vector<std::string> LinesOf(const std::string& AText) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;  // a line has begun and not been ended
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    } else {
      current += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(current);
  return lines;
}

}  // namespace

bool ReadWholeFile(TFileSystem& Files, const std::string& Name, std::string& Bytes,
                   std::string& Reason) {
  Bytes.clear();
  const std::unique_ptr<TFile> file = Files.OpenForReading(Name, Reason);
  uint64_t size = 0;
  if (file == nullptr || !file->Size(size, Reason)) return false;
  // Read to the end, whatever the size said: a file may grow meanwhile.
  constexpr size_t kPiece = size_t{64} << 10;
  for (;;) {
    const size_t had = Bytes.size();
    Bytes.resize(had + kPiece);
    size_t got = 0;
    if (!file->ReadAt(had, Bytes.data() + had, kPiece, got, Reason)) {
      Bytes.clear();
      return false;
    }
    Bytes.resize(had + got);
    if (got < kPiece) return true;
  }
}

bool LoadTextLines(TFileSystem& Files, const std::string& Name, std::vector<std::string>& Lines) {
  Lines.clear();
  std::string text;
  std::string ignored;
  if (!ReadWholeFile(Files, Name, text, ignored)) return false;
  Lines = LinesOf(text);
  return true;
}

bool ReplaceFileWith(TFileSystem& Files, const std::string& Name, std::string_view Text,
                     std::string& Reason, const TTemporaryPermissions& Permissions) {
  TFileReplacement replacement(Files);
  return replacement.Begin(Name, Reason, Permissions) && replacement.File().Append(Text, Reason) &&
         replacement.Commit(Reason);
}

bool LinkOrCopyFile(TFileSystem& Files, const std::string& Source, const std::string& Target,
                    std::string& Reason) {
  std::string why;
  if (Files.Link(Source, Target, why)) return true;
  const std::unique_ptr<TFile> source = Files.OpenForReading(Source, why);
  uint64_t size = 0;
  if (source == nullptr || !source->Size(size, why)) {
    Reason = "lecture de " + Source + " : " + why;
    return false;
  }
  TFileReplacement replacement(Files);
  return replacement.Begin(Target, Reason, {.Like = Source}) &&
         replacement.File().AppendFrom(*source, 0, size, Reason) && replacement.Commit(Reason);
}

std::string SystemWordsOf(const std::string& Reason) {
  const size_t colon = Reason.rfind(" : ");
  return colon == std::string::npos ? Reason : Reason.substr(colon + 3);
}

bool CanCreateAndRemoveFileIn(TFileSystem& Files, const std::string& Folder,
                              const std::string& ProbePrefix, std::string& Reason) {
  std::string probe;
  std::string why;
  // Closed before it is removed: Windows removes a file still open only once
  // it is closed.
  const bool created = Files.CreateTemporary(Folder + "/" + ProbePrefix, probe, why) != nullptr;
  if (created && Files.Remove(probe, why)) return true;
  Reason = SystemWordsOf(why);
  return false;
}

}  // namespace vorelan
