// Appending whole lines on POSIX: write(2) on a descriptor opened with
// O_APPEND, undone by ftruncate to the size it had when the system takes only
// part of it.
#include "platform/os/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/posix/system_reason.h"

namespace vorelan {

namespace {

using posix::Failure;

int Fd(const TOpenFile& File) { return static_cast<int>(File.NativeHandle()); }

}  // namespace

bool TAppendFile::Open(const std::string& AFileName, std::string& Reason) {
  fFile.Close();
  fFileName = AFileName;
  const int fd = ::open(AFileName.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    Reason = Failure("ouverture de " + AFileName, errno);
    return false;
  }
  TOpenFile file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    Reason = Failure("fstat de " + AFileName, errno);
    return false;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  uint64_t whole = size;
  if (size > 0 && !WholeLinesSize(
                      [fd](char* Buffer, size_t Length, uint64_t At) {
                        return ::pread(fd, Buffer, Length, static_cast<off_t>(At)) ==
                               static_cast<ssize_t>(Length);
                      },
                      size, whole)) {
    Reason = Failure("lecture de " + AFileName, errno);
    return false;
  }
  if (whole != size && ::ftruncate(fd, static_cast<off_t>(whole)) != 0) {
    Reason = Failure("ftruncate de " + AFileName, errno);
    return false;
  }
  fFile = std::move(file);
  return true;
}

bool TAppendFile::Append(std::string_view Bytes, std::string& Reason) {
  if (!fFile.IsOpen()) {
    Reason = "fichier non ouvert";
    return false;
  }
  const int fd = Fd(fFile);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    Reason = Failure("fstat de " + fFileName, errno);
    return false;
  }
  size_t done = 0;
  int err = 0;
  // A write interrupted by a signal is carried on; any other short write
  // ends the attempt.
  while (done < Bytes.size()) {
    const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  if (done == Bytes.size()) return true;
  // Whatever part went in is taken back: the next line starts where this
  // one would have.
  if (done > 0 && ::ftruncate(fd, st.st_size) != 0) {
    Reason = Failure("écriture incomplète dans " + fFileName + ", non annulée", errno);
    return false;
  }
  Reason = Failure("écriture dans " + fFileName, err);
  return false;
}

bool TAppendFile::Sync(std::string& Reason) {
  if (!fFile.IsOpen()) return true;
  if (::fdatasync(Fd(fFile)) == 0) return true;
  Reason = Failure("fdatasync de " + fFileName, errno);
  return false;
}

}  // namespace vorelan
