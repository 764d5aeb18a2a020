// The parts of a file replacement that are the same on every system: the
// write buffer, the temporary files' names, the one-step replacement.
#include "platform/os/atomic_file.h"

#include <algorithm>

namespace vorelan {

void TAtomicFileWriter::Write(std::string_view Bytes) {
  if (!fFile.IsOpen() || fWriteError != 0) return;
  if (fBuffer.size() + Bytes.size() > kBufferSize) Flush();
  if (Bytes.size() >= kBufferSize) {
    WriteAll(Bytes.data(), Bytes.size());
  } else {
    fBuffer.append(Bytes);
  }
}

void TAtomicFileWriter::Flush() {
  if (!fBuffer.empty()) WriteAll(fBuffer.data(), fBuffer.size());
  fBuffer.clear();
}

void TAtomicFileWriter::StartWriteback() {
  Flush();
  if (fWriteError == 0 && fFile.IsOpen()) AskWriteback();
}

bool TAtomicFileWriter::Commit(std::string& Reason) { return Replace(Reason, false); }

TOpenFile TAtomicFileWriter::CommitKeepingOpen(std::string& Reason) {
  if (!Replace(Reason, true)) return TOpenFile();
  return std::move(fFile);
}

bool IsTemporaryNameFor(std::string_view Name, std::string_view TargetName) {
  constexpr size_t kRandom = 6;  // the "XXXXXX" of the pattern Open fills in
  if (Name.size() != TargetName.size() + 1 + kRandom || !Name.starts_with(TargetName) ||
      Name[TargetName.size()] != '.') {
    return false;
  }
  return std::all_of(Name.end() - kRandom, Name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

bool ReplaceFileWith(const std::string& AFileName, std::string_view AText, std::string& Reason) {
  TAtomicFileWriter writer;
  if (!writer.Open(AFileName, Reason)) return false;
  writer.Write(AText);
  return writer.Commit(Reason);
}

}  // namespace vorelan
