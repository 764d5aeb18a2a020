// File replacement on POSIX: mkostemp beside the target, copy_file_range
// for the unchanged runs, fsync, rename and the folder's fsync.
#include "platform/os/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os/posix/system_reason.h"

namespace vorelan {

namespace {

using posix::Failure;

// "data/x" gives "data", "/x" gives "/" and a bare "x" gives the current folder.
std::string FolderOf(const std::string& AFileName) {
  const size_t slash = AFileName.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return AFileName.substr(0, slash);
}

int Fd(const TOpenFile& File) { return static_cast<int>(File.NativeHandle()); }

}  // namespace

// A file still open here was never committed. Replace and Abandon close or release theirs, and
// CommitKeepingOpen moves it out, so a file already renamed is not touched.
TAtomicFileWriter::~TAtomicFileWriter() {
  if (fFile.IsOpen()) {
    fFile.Close();
    ::unlink(fTempName.c_str());
  }
}

bool TAtomicFileWriter::Open(const std::string& AFileName, std::string& Reason) {
  fFileName = AFileName;
  // mkostemp writes the chosen characters into its argument, so it needs a modifiable,
  // null-terminated copy. Keeping the target's folder puts both names on one file system, which
  // rename requires.
  std::vector<char> pattern(AFileName.begin(), AFileName.end());
  for (const char c : std::string_view(".XXXXXX")) pattern.push_back(c);
  pattern.push_back('\0');
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    Reason = Failure("création du fichier temporaire impossible", errno);
    return false;
  }
  fFile = TOpenFile(fd);
  fTempName = pattern.data();
  fBuffer.reserve(kBufferSize);
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  // mkostemp creates the file readable and writable by its owner alone, so the mode has to be set
  // explicitly; fchmod, unlike open, is not narrowed by the umask.
  const mode_t mode =
      ::stat(AFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return Abandon("fchmod", errno, Reason);
  return true;
}

void TAtomicFileWriter::WriteAll(const char* Data, size_t Size) {
  // write may take only part of the bytes, so the loop goes on from where it stopped. An
  // interrupted call leaves fWriteError at 0 and is retried; another error ends the loop.
  while (Size > 0 && fWriteError == 0) {
    const ssize_t n = ::write(Fd(fFile), Data, Size);
    if (n < 0) {
      if (errno != EINTR) fWriteError = errno;
      continue;
    }
    Data += n;
    Size -= static_cast<size_t>(n);
    fWritten += static_cast<uint64_t>(n);
  }
}

void TAtomicFileWriter::CopyNow(const TOpenFile& Source, uint64_t SourceOffset, uint64_t Length) {
  // The copy lands at the descriptor's current position, so buffered bytes that precede it must be
  // written first.
  Flush();
  while (Length > 0 && fWriteError == 0) {
    size_t got = 0;
    if (fKernelCopy) {
      // Passing an offset leaves the source's own file position alone; the null one for the target
      // makes the copy advance its position, as write does.
      off64_t from = static_cast<off64_t>(SourceOffset);
      const ssize_t n = ::copy_file_range(Fd(Source), &from, Fd(fFile), nullptr, Length, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Not between these two files: copy through memory instead.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
          // Nothing was copied by the refused call, so the same offset is tried again through
          // memory. The flag stays down for the writer's later copies too.
          fKernelCopy = false;
          continue;
        }
        fWriteError = errno;
        return;
      }
      got = static_cast<size_t>(n);
      fWritten += got;
    } else {
      got = CopyThroughMemory(Source, SourceOffset, Length);
    }
    if (got == 0) {
      // The source ends before the bytes asked for.
      if (fWriteError == 0) fWriteError = EIO;
      fSourceFailed = true;
      return;
    }
    SourceOffset += got;
    Length -= got;
  }
}

size_t TAtomicFileWriter::CopyThroughMemory(const TOpenFile& Source, uint64_t SourceOffset,
                                            uint64_t Length) {
  // Holds at most 1 MiB at a time; CopyNow calls again for the rest, so a run of 2.5 MiB takes
  // three full reads of 1, 1 and 0.5 MiB.
  std::vector<char> chunk(Length < (1u << 20) ? static_cast<size_t>(Length) : (1u << 20));
  ssize_t n;
  do {
    n = ::pread(Fd(Source), chunk.data(), chunk.size(), static_cast<off_t>(SourceOffset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    fWriteError = errno;
    fSourceFailed = true;
    return 0;
  }
  WriteAll(chunk.data(), static_cast<size_t>(n));
  return fWriteError == 0 ? static_cast<size_t>(n) : 0;
}

// Err comes in as a value because the close and the unlink may overwrite errno. Closing the file
// also keeps the destructor from removing the name a second time.
bool TAtomicFileWriter::Abandon(const std::string& What, int Err, std::string& Reason) {
  fFile.Close();
  ::unlink(fTempName.c_str());
  Reason = Failure(What, Err);
  return false;
}

// Both only spare the fsync of the commit, which alone makes the bytes
// durable, some of its wait: a refusal changes nothing.
void TAtomicFileWriter::AskWriteback(uint64_t Offset, uint64_t Length) {
  ::sync_file_range(Fd(fFile), static_cast<off64_t>(Offset), static_cast<off64_t>(Length),
                    SYNC_FILE_RANGE_WRITE);
}

bool TAtomicFileWriter::WaitWritten(uint64_t Offset, uint64_t Length) {
  ::sync_file_range(
      Fd(fFile), static_cast<off64_t>(Offset), static_cast<off64_t>(Length),
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  // A refused wait is not reported, so WaitForSome simply moves on to the next stretch.
  return true;
}

bool TAtomicFileWriter::Replace(std::string& Reason, bool KeepOpen) {
  if (!fFile.IsOpen()) {
    Reason = "aucun fichier temporaire ouvert";
    return false;
  }
  Flush();
  if (fWriteError != 0) return Abandon("écriture", fWriteError, Reason);
  // The sync must come before the rename: otherwise a power cut could leave the target's name on a
  // file whose bytes never reached the disk.
  if (::fsync(Fd(fFile)) != 0) return Abandon("fsync", errno, Reason);
  if (!KeepOpen) {
    // Released first so that close's own result can be checked, and so that fFile does not close
    // the same descriptor again.
    const int fd = static_cast<int>(fFile.Release());
    if (::close(fd) != 0) {
      const int err = errno;
      ::unlink(fTempName.c_str());
      Reason = Failure("fermeture", err);
      return false;
    }
  }
  if (::rename(fTempName.c_str(), fFileName.c_str()) != 0) {
    const int err = errno;
    // Matters when KeepOpen left the file open; errno was saved above, before this call could
    // change it.
    fFile.Close();
    ::unlink(fTempName.c_str());
    Reason = Failure("remplacement du fichier", err);
    return false;
  }
  // Make the rename itself durable; the new file is in place either way.
  const int dirFd = ::open(FolderOf(fFileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace vorelan
