// The folder lock on Windows. LockFileEx locks byte ranges of files, not
// folders, and the lock must write nothing into the folder; so the folder
// itself is opened asking to write its entries and sharing everything but
// that. A second such opening, in this process or another, is refused with
// a sharing violation; listing, reading and writing the folder's files go on
// as before (they share writing); and the system closes the handle when the
// process ends, however it ends.
#include "platform/os/directory_lock.h"

#include "platform/os/windows/handles.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

TDirectoryLock::~TDirectoryLock() {
  if (fHandle != kNoHandle) CloseHandle(windows::ToHandle(fHandle));
}

TDirectoryLock::TOutcome TDirectoryLock::Acquire(const std::string& AFolder, std::string& Reason) {
  if (fHandle != kNoHandle) return TOutcome::Held;
  const std::wstring folder = windows::Wide(AFolder);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    Reason = windows::LastReason();
    return TOutcome::CannotOpen;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    Reason = windows::SystemReason(ERROR_DIRECTORY);
    return TOutcome::CannotOpen;
  }
  const HANDLE handle =
      CreateFileW(folder.c_str(), FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return TOutcome::HeldElsewhere;
    Reason = windows::SystemReason(error);
    return TOutcome::CannotLock;
  }
  fHandle = windows::FromHandle(handle);
  return TOutcome::Held;
}

}  // namespace vorelan
