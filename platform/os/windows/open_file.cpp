// Open files and their identity on Windows: CreateFileW and
// GetFileInformationByHandle (volume serial number and file index).
#include "platform/os/open_file.h"

#include "platform/os/windows/handles.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

using windows::FromHandle;
using windows::ToHandle;

// 100-nanosecond steps from 1601 to 1970.
constexpr int64_t kEpochIn100Ns = 116444736000000000;

// Identity is written only after the system has answered, so on false it keeps whatever the caller
// had in it.
bool IdentityOfHandle(HANDLE AFile, TFileIdentity& Identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(AFile, &info)) return false;
  // High is widened to 64 bits before the shift, which would otherwise push its bits out of a
  // 32-bit value: High 1 and Low 5 give 4294967301.
  const auto join = [](DWORD High, DWORD Low) { return (uint64_t(High) << 32) | Low; };
  Identity.Device = info.dwVolumeSerialNumber;
  Identity.Inode = join(info.nFileIndexHigh, info.nFileIndexLow);
  Identity.Size = join(info.nFileSizeHigh, info.nFileSizeLow);
  const int64_t written = static_cast<int64_t>(
      join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  // Steps since 1601 become nanoseconds since 1970: a count of kEpochIn100Ns + 3 gives 300, and a
  // file dated before 1970 gives a negative number.
  Identity.ModifiedNs = (written - kEpochIn100Ns) * 100;
  Identity.Folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A device or a pipe can be opened by name too, so not being a folder is not enough to count as
  // a regular file.
  Identity.Regular = !Identity.Folder && GetFileType(AFile) == FILE_TYPE_DISK;
  return true;
}

}  // namespace

// A link is followed here, unlike in NameIsTaken: the identity is that of the file it leads to.
bool IdentityOf(const std::string& AName, TFileIdentity& Identity) {
  // No access asked: only the attributes are read, and a folder opens too.
  const HANDLE file = CreateFileW(windows::Wide(AName).c_str(), 0, windows::kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentityOfHandle(file, Identity);
  CloseHandle(file);
  return known;
}

void TOpenFile::Close() {
  if (fHandle != kNoHandle) CloseHandle(ToHandle(Release()));
}

bool TOpenFile::OpenForReading(const std::string& AName, std::string& Reason) {
  // The file held before is let go first, even if the new one then cannot be opened.
  Close();
  const HANDLE file = CreateFileW(windows::Wide(AName).c_str(), GENERIC_READ, windows::kShareAll,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Reason = windows::LastReason();
    return false;
  }
  fHandle = FromHandle(file);
  return true;
}

bool TOpenFile::Identity(TFileIdentity& Identity) const {
  return fHandle != kNoHandle && IdentityOfHandle(ToHandle(fHandle), Identity);
}

// Fills the whole of Size or returns false, in which case Buffer may already hold the first part.
// Each pass gives its own offset, so the read begins at byte 0 wherever earlier reads left the
// handle. A Size of 0 succeeds without reading.
bool TOpenFile::ReadFromStart(void* Buffer, size_t Size, std::string& Reason) const {
  char* to = static_cast<char*>(Buffer);
  size_t got = 0;
  while (got < Size) {
    OVERLAPPED at = windows::AtOffset(got);
    // ReadFile counts in 32 bits, so a larger request is split: 2.5 GiB is asked for as 1, 1 and
    // 0.5 GiB.
    const DWORD ask = static_cast<DWORD>(Size - got < (1u << 30) ? Size - got : (1u << 30));
    DWORD n = 0;
    if (!ReadFile(ToHandle(fHandle), to + got, ask, &n, &at)) {
      // A read given an offset at or past the end fails with this code instead of returning zero
      // bytes; both endings get the same reason.
      if (GetLastError() == ERROR_HANDLE_EOF) {
        Reason = "lecture incomplète";
      } else {
        Reason = windows::LastReason();
      }
      return false;
    }
    if (n == 0) {
      Reason = "lecture incomplète";
      return false;
    }
    got += n;
  }
  return true;
}

}  // namespace vorelan
