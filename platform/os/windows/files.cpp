// Files and folders by name on Windows, through the wide API. Windows keeps
// no permission bits: a new file or folder takes the access rules its
// folder hands down, which is what the POSIX door's copied modes are for.
#include "platform/os/files.h"

#include "platform/os/atomic_file.h"
#include "platform/os/windows/handles.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

using windows::Failure;
using windows::Wide;

// A copy made the safe way, replaced whole or not at all.
bool CopyFile(const std::string& ASource, const std::string& ATarget, std::string& Reason) {
  return ReplaceFileWithCopy(ASource, ATarget, Reason);
}

}  // namespace

bool RemoveFile(const std::string& AName, std::string& Reason) {
  if (DeleteFileW(Wide(AName).c_str())) return true;
  Reason = windows::LastReason();
  return false;
}

bool NameIsTaken(const std::string& AName) {
  // The attributes of the name itself: a link is not followed.
  return GetFileAttributesW(Wide(AName).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFolderLike(const std::string& AFolder, const std::string&, std::string& Reason) {
  const std::wstring folder = Wide(AFolder);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
  DWORD error = GetLastError();
  // Made meanwhile by someone else, or something else of that name.
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD now = GetFileAttributesW(folder.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return true;
    error = ERROR_DIRECTORY;
  }
  Reason = Failure("création du dossier " + AFolder, error);
  return false;
}

bool LinkOrCopyFile(const std::string& ASource, const std::string& ATarget, std::string& Reason) {
  if (CreateHardLinkW(Wide(ATarget).c_str(), Wide(ASource).c_str(), nullptr)) return true;
  return CopyFile(ASource, ATarget, Reason);
}

bool CanCreateAndRemoveFileIn(const std::string& AFolder, const std::string& AProbePrefix,
                              std::string& Reason) {
  const std::wstring probe = Wide(AFolder + "/" + AProbePrefix + "." + windows::RandomSuffix());
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, windows::kShareAll, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    if (DeleteFileW(probe.c_str())) return true;
  }
  Reason = windows::LastReason();
  return false;
}

bool ChangeWorkingDirectory(const std::string& ADir, std::string& Reason) {
  if (SetCurrentDirectoryW(Wide(ADir).c_str())) return true;
  Reason = windows::LastReason();
  return false;
}

std::string WriteAccessExample(const std::string& AFolder) {
  return "icacls \"" + AFolder + "\" /grant USER:(OI)(CI)M";
}

}  // namespace vorelan
