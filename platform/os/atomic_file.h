// Replacing a file whole or not at all: the new bytes go to a temporary file
// beside it ("<name>.XXXXXX"), which is flushed to the disk and renamed over
// the old one, then the folder itself is flushed so the rename survives a
// power cut. A crash at any moment leaves either the old file or the new one,
// never a cut one; at worst a temporary file stays behind.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // Bytes added so far.
  uint64_t Size() const { return fWritten + fBuffer.size(); }
  // Hands every byte added so far to the system and asks it to start
  // writing them to the disk, without waiting: the commit that follows then
  // has little left to wait for, and the caller can do other work meanwhile.
  // A failure is kept and reported by Commit.
  void StartWriteback();
  // Flushes, syncs and renames the temporary file over the target. False
  // with Reason when any step failed; the old file is then untouched.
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
  void Flush();
  // The system's part of StartWriteback, once the bytes are flushed.
  void AskWriteback();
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
};

// Whether Name is the name Open gives a temporary file for the file named
// TargetName (both without folder): TargetName, ".", then six letters or
// digits chosen at random. A crash between Open and Commit leaves such a file.
bool IsTemporaryNameFor(std::string_view Name, std::string_view TargetName);

// Replaces AFileName with AText in one step, as above.
bool ReplaceFileWith(const std::string& AFileName, std::string_view AText, std::string& Reason);

}  // namespace vorelan
