/*
 * Replaces a file in one step, so that readers see either the old content or the complete new one.
 * Open creates a temporary file beside the target, Write buffers into it, and Commit flushes,
 * syncs and renames it over the target. Write errors are remembered and reported by Commit, and a
 * writer destroyed without Commit removes its temporary file.
 */
#include "base/latomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vorelan {

namespace {

// "/data/a.txt" gives "/data", "/a.txt" gives "/" and a bare "a.txt" gives the current folder.
std::string FolderOf(const std::string& AFileName) {
  const size_t slash = AFileName.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return AFileName.substr(0, slash);
}

std::string Failure(const std::string& What, int Err) { return What + " : " + std::strerror(Err); }

}  // namespace

TAtomicFileWriter::~TAtomicFileWriter() {
  if (fFd >= 0) {
    ::close(fFd);
    ::unlink(fTempName.c_str());
  }
}

bool TAtomicFileWriter::Open(const std::string& AFileName, std::string& Reason) {
  fFileName = AFileName;
  std::vector<char> pattern(AFileName.begin(), AFileName.end());
  // The suffix goes after the full path, which keeps the temporary file in the target's folder:
  // rename cannot cross file systems.
  for (const char c : std::string_view(".XXXXXX")) pattern.push_back(c);
  pattern.push_back('\0');
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    Reason = Failure("création du fichier temporaire impossible", errno);
    return false;
  }
  fFd = fd;
  fTempName = pattern.data();
  fBuffer.reserve(kBufferSize);
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  // mkostemp creates the file readable by its owner only, so the mode must be set explicitly; 0644
  // serves when there is no regular file to copy it from.
  const mode_t mode =
      ::stat(AFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fFd, mode) != 0) return Abandon("fchmod", errno, Reason);
  return true;
}

void TAtomicFileWriter::Write(std::string_view Bytes) {
  if (fFd < 0 || fWriteError != 0) return;
  // Buffered bytes go out before a chunk that does not fit beside them, which keeps the order when
  // a large chunk bypasses the buffer.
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

void TAtomicFileWriter::WriteAll(const char* Data, size_t Size) {
  // write may accept only part of the data, so the loop advances by n. An interrupted call is
  // retried; another error ends the loop.
  while (Size > 0 && fWriteError == 0) {
    const ssize_t n = ::write(fFd, Data, Size);
    if (n < 0) {
      if (errno != EINTR) fWriteError = errno;
      continue;
    }
    Data += n;
    Size -= static_cast<size_t>(n);
  }
}

bool TAtomicFileWriter::Abandon(const std::string& What, int Err, std::string& Reason) {
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
  ::unlink(fTempName.c_str());
  Reason = Failure(What, Err);
  return false;
}

bool TAtomicFileWriter::Commit(std::string& Reason) {
  if (fFd < 0) {
    Reason = "aucun fichier temporaire ouvert";
    return false;
  }
  Flush();
  if (fWriteError != 0) return Abandon("écriture", fWriteError, Reason);
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fFd) != 0) return Abandon("fsync", errno, Reason);
  const int fd = fFd;
  // Cleared before close so that the destructor cannot close the same descriptor again.
  fFd = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(fTempName.c_str());
    Reason = Failure("fermeture", err);
    return false;
  }
  if (::rename(fTempName.c_str(), fFileName.c_str()) != 0) {
    const int err = errno;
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

bool ReplaceFileWith(const std::string& AFileName, std::string_view AText, std::string& Reason) {
  TAtomicFileWriter writer;
  if (!writer.Open(AFileName, Reason)) return false;
  writer.Write(AText);
  return writer.Commit(Reason);
}

}  // namespace vorelan
