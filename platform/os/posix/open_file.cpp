// Open files and their identity on POSIX: descriptors and stat.
#include "platform/os/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorelan {

namespace {

TFileIdentity IdentityFromStat(const struct stat& st) {
  TFileIdentity identity;
  identity.Device = static_cast<uint64_t>(st.st_dev);
  identity.Inode = static_cast<uint64_t>(st.st_ino);
  identity.Size = static_cast<uint64_t>(st.st_size);
  // Widened to 64 bits before multiplying, so the product is not computed in a narrower time_t. 5
  // s and 20 ns give 5000000020.
  identity.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.Regular = S_ISREG(st.st_mode);
  identity.Folder = S_ISDIR(st.st_mode);
  return identity;
}

}  // namespace

// stat follows symbolic links, so a link yields its target's identity. Identity is left untouched
// on failure.
bool IdentityOf(const std::string& AName, TFileIdentity& Identity) {
  struct stat st;
  if (::stat(AName.c_str(), &st) != 0) return false;
  Identity = IdentityFromStat(st);
  return true;
}

void TOpenFile::Close() {
  if (fHandle != kNoHandle) ::close(static_cast<int>(Release()));
}

bool TOpenFile::OpenForReading(const std::string& AName, std::string& Reason) {
  // The file held before is closed first, so it is gone even when the new open fails.
  Close();
  const int fd = ::open(AName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Reason = std::strerror(errno);
    return false;
  }
  fHandle = fd;
  return true;
}

// Asks the descriptor, not the name: the answer stays that of the open file after a rename or a
// replacement.
bool TOpenFile::Identity(TFileIdentity& Identity) const {
  struct stat st;
  if (fHandle == kNoHandle || ::fstat(static_cast<int>(fHandle), &st) != 0) return false;
  Identity = IdentityFromStat(st);
  return true;
}

bool TOpenFile::ReadFromStart(void* Buffer, size_t Size, std::string& Reason) const {
  char* to = static_cast<char*>(Buffer);
  size_t got = 0;
  while (got < Size) {
    // pread carries its own offset and leaves the descriptor's position alone, so each call starts
    // again at byte 0. A short read only advances got, and the loop asks for the rest.
    const ssize_t n =
        ::pread(static_cast<int>(fHandle), to + got, Size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Reason = std::strerror(errno);
      return false;
    }
    // The file ended before Size bytes: asking 100 of a 60-byte file reads 60, then 0, and fails
    // with those 60 already in Buffer.
    if (n == 0) {
      Reason = "lecture incomplète";
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vorelan
