// The parts of a file replacement that are the same on every system: the
// write buffer, the temporary files' names, the one-step replacement.
#include "platform/os/atomic_file.h"

#include <algorithm>

namespace vorelan {

void TAtomicFileWriter::Write(std::string_view Bytes) {
  if (!fFile.IsOpen() || fWriteError != 0 || Bytes.empty()) return;
  if (!fQueueing) {
    Add(Bytes);
    return;
  }
  // Consecutive writes share one entry. A copy at the back forces a new entry, so that bytes and
  // copied runs reach the file in the order they were asked for.
  if (fQueue.empty() || fQueue.back().Source != nullptr) fQueue.emplace_back();
  fQueue.back().Bytes.append(Bytes);
  fQueuedLength += Bytes.size();
  fQueuedBytes += Bytes.size();
  if (fQueuedBytes > kMaxQueuedBytes) RunQueue(UINT64_MAX);
}

void TAtomicFileWriter::Copy(const TOpenFile& Source, uint64_t SourceOffset, uint64_t Length) {
  if (!fFile.IsOpen() || fWriteError != 0 || Length == 0) return;
  if (!fQueueing) {
    CopyNow(Source, SourceOffset, Length);
    return;
  }
  fQueue.push_back({{}, &Source, SourceOffset, Length});
  fQueuedLength += Length;
}

void TAtomicFileWriter::Add(std::string_view Bytes) {
  // What is buffered must go out before a large block that bypasses the buffer. With 60,000 bytes
  // held, adding 10,000 would pass 65,536: the 60,000 are written and the 10,000 start the next
  // buffer.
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

void TAtomicFileWriter::QueueWork() { fQueueing = true; }

// A bytes entry is written whole even when it overshoots the budget, while a copy is split. With a
// budget of 100, an 80-byte entry followed by a 50-byte copy does the 80, then 20 of the copy, and
// leaves 30 queued.
bool TAtomicFileWriter::RunQueue(uint64_t Budget) {
  uint64_t done = 0;
  while (!fQueue.empty() && done < Budget && fWriteError == 0) {
    TQueuedWork& work = fQueue.front();
    if (work.Source == nullptr) {
      Add(work.Bytes);
      done += work.Bytes.size();
      fQueuedLength -= work.Bytes.size();
      fQueuedBytes -= work.Bytes.size();
      fQueue.pop_front();
      continue;
    }
    const uint64_t run = std::min(work.Length, Budget - done);
    CopyNow(*work.Source, work.Offset, run);
    work.Offset += run;
    work.Length -= run;
    fQueuedLength -= run;
    done += run;
    if (work.Length == 0) fQueue.pop_front();
  }
  if (fWriteError != 0) {
    // The replacement has failed: what is left will never be written.
    fQueue.clear();
    fQueuedLength = fQueuedBytes = 0;
  }
  return fQueue.empty();
}

bool TAtomicFileWriter::WriteSome(uint64_t Budget) {
  const bool queueDone = RunQueue(Budget);
  Flush();
  if (fWriteError != 0 || !fFile.IsOpen()) return true;
  // Only flushed bytes can be asked for, hence the cap at fWritten: with 250 written, 200 asked
  // and a budget of 100, the request covers the last 50.
  const uint64_t upTo = std::min(fWritten, fAskedUpTo + Budget);
  if (upTo > fAskedUpTo) AskWriteback(fAskedUpTo, upTo - fAskedUpTo);
  fAskedUpTo = upTo;
  return queueDone && fAskedUpTo == fWritten;
}

bool TAtomicFileWriter::WaitForSome(uint64_t Budget) {
  RunQueue(UINT64_MAX);
  Flush();
  if (fWriteError != 0 || !fFile.IsOpen()) return true;
  const uint64_t upTo = std::min(fWritten, fWaitedUpTo + Budget);
  if (upTo > fWaitedUpTo && !WaitWritten(fWaitedUpTo, upTo - fWaitedUpTo)) {
    // No partial wait is possible here, so everything counts as waited for and the caller's loop
    // ends; the commit's sync does the waiting.
    fWaitedUpTo = fWritten;
    return true;
  }
  fWaitedUpTo = upTo;
  return fWaitedUpTo == fWritten;
}

bool TAtomicFileWriter::Commit(std::string& Reason) {
  RunQueue(UINT64_MAX);
  return Replace(Reason, false);
}

TOpenFile TAtomicFileWriter::CommitKeepingOpen(std::string& Reason) {
  RunQueue(UINT64_MAX);
  if (!Replace(Reason, true)) return TOpenFile();
  // Moving the handle out leaves the writer without an open file, so its destructor has nothing to
  // abandon.
  return std::move(fFile);
}

bool IsTemporaryNameFor(std::string_view Name, std::string_view TargetName) {
  constexpr size_t kRandom = 6;  // the "XXXXXX" of the pattern Open fills in
  // The length is compared first, which keeps the index and the six-character tail below within
  // Name. For "a.txt" only names of 12 characters pass.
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
