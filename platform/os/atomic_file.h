// Replacing a file whole or not at all: the new bytes go to a temporary file
// beside it ("<name>.XXXXXX"), which is flushed to the disk and renamed over
// the old one, then the folder itself is flushed so the rename survives a
// power cut. A crash at any moment leaves either the old file or the new one,
// never a cut one; at worst a temporary file stays behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/os/open_file.h"

namespace vorelan {

class TAtomicFileWriter {
 public:
  TAtomicFileWriter() = default;
  // Abandons an unfinished replacement: the temporary file is removed and
  // the old file stays as it was.
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // Creates the temporary file for AFileName, with the permissions of the
  // file it will replace (0644 for a new file). False with Reason on failure.
  bool Open(const std::string& AFileName, std::string& Reason);
  // Adds bytes (buffered); a failure is kept and reported by Commit.
  void Write(std::string_view Bytes);
  // Adds Length bytes of the open file Source from SourceOffset, copied
  // inside the kernel where it can (through memory otherwise). A source
  // shorter than asked fails the replacement and SourceFailed() tells it.
  void Copy(const TOpenFile& Source, uint64_t SourceOffset, uint64_t Length);
  bool SourceFailed() const { return fSourceFailed; }
  // Bytes added so far (queued ones included).
  uint64_t Size() const { return fWritten + fBuffer.size() + fQueuedLength; }

  // From here on, Write and Copy only queue their work, so that a caller can
  // describe the whole file at once and have it written in short steps
  // (WriteSome) with other work between them. Copies keep their source:
  // it must stay open and unchanged until the work is done. New bytes
  // queued past kMaxQueuedBytes are written at once, with all the work
  // queued before them, so that the queue holds little memory.
  void QueueWork();
  // Does about Budget bytes of the queued work, then asks the system to
  // start writing about Budget bytes of what was added to the disk, without
  // waiting. True once nothing is left to do or to ask. A failure is kept
  // and reported by Commit.
  bool WriteSome(uint64_t Budget);
  // Waits until about Budget more bytes of the file are on the disk, so
  // that the commit's sync has little left to wait for; true once all are
  // (at once on a system that cannot wait for part of a file).
  bool WaitForSome(uint64_t Budget);
  // Does the queued work, flushes, syncs and renames the temporary file
  // over the target. False with Reason when any step failed; the old file
  // is then untouched.
  bool Commit(std::string& Reason);
  // Commit, keeping the new file open (for reading and writing): a closed
  // TOpenFile with Reason on failure.
  TOpenFile CommitKeepingOpen(std::string& Reason);
  // After a failed commit: the target is held open, by this program too,
  // where the system cannot replace an open file (Windows before 10's
  // POSIX rename, Wine). The new file is kept: close what holds the target
  // and commit again. Never on POSIX.
  bool TargetBusy() const { return fTargetBusy; }

 private:
  // Work queued by Write or Copy: bytes, or a run of Source.
  struct TQueuedWork {
    std::string Bytes;
    const TOpenFile* Source = nullptr;
    uint64_t Offset = 0;
    uint64_t Length = 0;
  };

  void Add(std::string_view Bytes);
  void CopyNow(const TOpenFile& Source, uint64_t SourceOffset, uint64_t Length);
  // Does about Budget bytes of the queue; true once it is empty.
  bool RunQueue(uint64_t Budget);
  void Flush();
  // The system's parts of WriteSome and WaitForSome, for bytes flushed:
  // asks for Length bytes from Offset to be written back without waiting,
  // or waits until they are. WaitWritten answers false when the system
  // has no such wait.
  void AskWriteback(uint64_t Offset, uint64_t Length);
  bool WaitWritten(uint64_t Offset, uint64_t Length);
  void WriteAll(const char* Data, size_t Size);
  size_t CopyThroughMemory(const TOpenFile& Source, uint64_t SourceOffset, uint64_t Length);
  // Err is the system's error number.
  bool Abandon(const std::string& What, int Err, std::string& Reason);
  // Syncs, closes unless KeepOpen, and renames.
  bool Replace(std::string& Reason, bool KeepOpen);
#ifdef _WIN32
  void KeepWithoutDeleteAccess(const TFileIdentity& AWritten);
#endif

  static constexpr size_t kBufferSize = 1 << 16;
  static constexpr uint64_t kMaxQueuedBytes = uint64_t{8} << 20;
  std::string fFileName;
  std::string fTempName;
  std::string fBuffer;
  TOpenFile fFile;
  // The system's error number of the first failed write or copy; 0 if none.
  int fWriteError = 0;
  uint64_t fWritten = 0;
  bool fKernelCopy = true;
  bool fSourceFailed = false;
  bool fTargetBusy = false;
  bool fQueueing = false;
  std::deque<TQueuedWork> fQueue;
  // Bytes the queue describes, and the new bytes among them it holds.
  uint64_t fQueuedLength = 0;
  uint64_t fQueuedBytes = 0;
  // How far the file was handed to the disk, and waited for.
  uint64_t fAskedUpTo = 0;
  uint64_t fWaitedUpTo = 0;
};

// Whether Name is the name Open gives a temporary file for the file named
// TargetName (both without folder): TargetName, ".", then six letters or
// digits chosen at random. A crash between Open and Commit leaves such a file.
bool IsTemporaryNameFor(std::string_view Name, std::string_view TargetName);

// Replaces AFileName with AText in one step, as above.
bool ReplaceFileWith(const std::string& AFileName, std::string_view AText, std::string& Reason);

}  // namespace vorelan
