// The file system seam on Windows: CreateFileW sharing reading, writing and
// deleting (a file the program keeps open can still be replaced or removed
// under its name, as on POSIX), ReadFile and WriteFile at explicit offsets,
// FlushFileBuffers, and the rename with POSIX semantics where Windows has it.
#include "platform/os/file_system.h"

#include <cstring>
#include <vector>

#include "platform/os/windows/handles.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

using windows::Failure;
using windows::FromHandle;
using windows::ToHandle;
using windows::Wide;

// Windows reads and writes at most 4 GiB in one call: asked in steps of 1 GiB.
constexpr size_t kMaxStep = size_t{1} << 30;

class TWindowsFile final : public TFile {
 public:
  TWindowsFile(HANDLE Handle, std::string Name)
      : fHandle(FromHandle(Handle)), fName(std::move(Name)) {}

  HANDLE Handle() const { return ToHandle(fHandle.NativeHandle()); }
  const std::string& Name() const override { return fName; }

  bool Append(std::string_view Bytes, std::string& Reason) override {
    uint64_t end = 0;
    return Size(end, Reason) && WriteAt(end, Bytes, Reason);
  }

  bool WriteAt(uint64_t Offset, std::string_view Bytes, std::string& Reason) override {
    while (!Bytes.empty()) {
      OVERLAPPED at = windows::AtOffset(Offset);
      const DWORD ask = static_cast<DWORD>(Bytes.size() < kMaxStep ? Bytes.size() : kMaxStep);
      DWORD n = 0;
      if (!WriteFile(Handle(), Bytes.data(), ask, &n, &at)) {
        return Fail("écriture", GetLastError(), Reason);
      }
      // No byte taken and no error: the disk is full.
      if (n == 0) return Fail("écriture", ERROR_DISK_FULL, Reason);
      Bytes.remove_prefix(n);
      Offset += n;
    }
    return true;
  }

  // Windows copies no range of one file into another inside the kernel.
  bool AppendFrom(TFile& Source, uint64_t SourceOffset, uint64_t Length,
                  std::string& Reason) override {
    return AppendThroughMemory(Source, SourceOffset, Length, Reason);
  }

  bool ReadAt(uint64_t Offset, void* Buffer, size_t Size, size_t& Got,
              std::string& Reason) override {
    Got = 0;
    char* to = static_cast<char*>(Buffer);
    while (Got < Size) {
      OVERLAPPED at = windows::AtOffset(Offset + Got);
      const DWORD ask = static_cast<DWORD>(Size - Got < kMaxStep ? Size - Got : kMaxStep);
      DWORD n = 0;
      if (!ReadFile(Handle(), to + Got, ask, &n, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        return Fail("lecture", error, Reason);
      }
      if (n == 0) break;  // the end of the file
      Got += n;
    }
    return true;
  }

  bool Size(uint64_t& Bytes, std::string& Reason) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(Handle(), &size)) return Fail("taille", GetLastError(), Reason);
    Bytes = static_cast<uint64_t>(size.QuadPart);
    return true;
  }

  // Every other call gives its offset: the handle's own position is free to
  // move.
  bool Truncate(uint64_t Bytes, std::string& Reason) override {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(Bytes);
    if (!SetFilePointerEx(Handle(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle())) {
      return Fail("troncature", GetLastError(), Reason);
    }
    return true;
  }

  bool Sync(std::string& Reason) override {
    if (!FlushFileBuffers(Handle())) return Fail("FlushFileBuffers", GetLastError(), Reason);
    return true;
  }

  // Windows has no call that starts writing part of a file to the disk, nor
  // one that waits for part of it: FlushFileBuffers, in Sync(), does both for
  // the whole file at once. Nothing to hint, nothing to wait for.
  void StartWriteback(uint64_t, uint64_t) override {}
  bool WaitWriteback(uint64_t, uint64_t, std::string&) override { return true; }

  bool Identity(TFileIdentity& Identity) const override { return fHandle.Identity(Identity); }

 private:
  bool Fail(const std::string& What, DWORD Error, std::string& Reason) const {
    Reason = Failure(What + " de " + fName, Error);
    return false;
  }

  TOpenFile fHandle;
  std::string fName;
};

enum class TRename { Done, Unknown, Failed };

// FILE_RENAME_INFO as Windows 10 (1607) reads it for FileRenameInfoEx, with
// flags where the older form has its one boolean; MinGW's headers show that
// form only to programs that give up the older systems.
struct TRenameInfoEx {
  DWORD Flags;
  HANDLE RootDirectory;
  DWORD FileNameLength;
  WCHAR FileName[1];
};
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames the file AFile has open over ATarget in one step with the POSIX
// semantics, which replace a target held open (its holders keep reading the
// old file, as on POSIX): Unknown where the system has them not; Failed with
// Error.
TRename PosixRename(HANDLE AFile, const std::wstring& ATarget, DWORD& Error) {
  // FILE_RENAME_INFO ends with the name: one buffer for both.
  std::vector<char> buffer(sizeof(TRenameInfoEx) + ATarget.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<TRenameInfoEx*>(buffer.data());
  rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(ATarget.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, ATarget.c_str(), (ATarget.size() + 1) * sizeof(wchar_t));
  if (SetFileInformationByHandle(AFile, kFileRenameInfoEx, rename,
                                 static_cast<DWORD>(buffer.size()))) {
    return TRename::Done;
  }
  Error = GetLastError();
  // Before Windows 10 (1709), on a file system without them, or under Wine.
  const bool unknown = Error == ERROR_INVALID_PARAMETER || Error == ERROR_NOT_SUPPORTED ||
                       Error == ERROR_INVALID_FUNCTION || Error == ERROR_CALL_NOT_IMPLEMENTED;
  return unknown ? TRename::Unknown : TRename::Failed;
}

// Errors by which a file system says it cannot flush a folder.
bool CannotFlushFolders(DWORD Error) {
  return Error == ERROR_INVALID_FUNCTION || Error == ERROR_NOT_SUPPORTED ||
         Error == ERROR_INVALID_PARAMETER || Error == ERROR_ACCESS_DENIED ||
         Error == ERROR_INVALID_HANDLE;
}

bool IsFolder(const std::wstring& AName) {
  const DWORD attributes = GetFileAttributesW(AName.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class TWindowsFileSystem final : public TFileSystem {
 public:
  std::unique_ptr<TFile> OpenForReading(const std::string& Name, std::string& Reason) override {
    return Open(Name, GENERIC_READ, OPEN_EXISTING, Reason);
  }

  std::unique_ptr<TFile> OpenForWriting(const std::string& Name, std::string& Reason) override {
    return Open(Name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, Reason);
  }

  // A new file takes the permissions its folder hands down, as the target
  // did when it was made: nothing to copy.
  std::unique_ptr<TFile> CreateTemporary(const std::string& Target, std::string& TempName,
                                         std::string& Reason,
                                         const TTemporaryPermissions&) override {
    // A name already taken is drawn again: CREATE_NEW never opens an old file.
    DWORD error = ERROR_FILE_EXISTS;
    std::string name;
    for (int attempt = 0; attempt < 100; ++attempt) {
      name = Target + "." + windows::RandomSuffix();
      const HANDLE file =
          CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, windows::kShareAll, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        TempName = name;
        return std::make_unique<TWindowsFile>(file, name);
      }
      error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    Reason = Failure("CreateFileW de " + name, error);
    return nullptr;
  }

  bool Rename(const std::string& From, const std::string& To, std::string& Reason,
              bool* TargetBusy) override {
    if (TargetBusy != nullptr) *TargetBusy = false;
    const std::wstring from = Wide(From);
    const std::wstring to = Wide(To);
    // Opened for deleting, which renaming needs; every handle of ours on it
    // shares deleting.
    const HANDLE file = CreateFileW(from.c_str(), DELETE, windows::kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Reason = Failure("rename de " + From + " en " + To, GetLastError());
      return false;
    }
    DWORD error = ERROR_SUCCESS;
    TRename renamed = PosixRename(file, to, error);
    CloseHandle(file);
    if (renamed == TRename::Unknown) {
      // MoveFileExW renames a file held open that shares deleting, but not
      // over a target that something holds open.
      renamed =
          MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
              ? TRename::Done
              : TRename::Failed;
      if (renamed == TRename::Failed) error = GetLastError();
    }
    if (renamed == TRename::Done) return true;
    // A file held open, not a folder in the way: it can be let go of.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (TargetBusy != nullptr) {
      *TargetBusy = (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
                    attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    Reason = Failure("rename de " + From + " en " + To, error);
    return false;
  }

  // NTFS keeps the names of a folder in its index and logs every change to
  // them (a creation, a removal, a rename) in its journal, which it writes
  // to the disk lazily. FlushFileBuffers on the folder, opened for writing
  // (which flushing asks for), writes its index and the journal up to now,
  // so the names changed before survive a power cut, as a folder's fsync
  // does on POSIX. A file system that cannot flush a folder (FAT, a network
  // share, Wine) refuses the flush: nothing more can be done there, and it
  // counts as done.
  bool SyncFolder(const std::string& Folder, std::string& Reason) override {
    const HANDLE folder =
        CreateFileW(Wide(Folder).c_str(), GENERIC_READ | GENERIC_WRITE, windows::kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // The data folder's lock (platform/os/directory_lock.h) holds it open
      // for writing and shares no writing with anyone, this program
      // included: no flush of it can be had, and NTFS keeps the rename in
      // its own log meanwhile, as every save did before.
      if (error == ERROR_SHARING_VIOLATION) return true;
      Reason = Failure("ouverture du dossier " + Folder, error);
      return false;
    }
    // A plain file opens the same way, and flushes: it is not a folder.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(folder, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      CloseHandle(folder);
      Reason = Failure("ouverture du dossier " + Folder, ERROR_DIRECTORY);
      return false;
    }
    const bool flushed = FlushFileBuffers(folder) != 0;
    const DWORD error = flushed ? ERROR_SUCCESS : GetLastError();
    CloseHandle(folder);
    if (flushed || CannotFlushFolders(error)) return true;
    Reason = Failure("FlushFileBuffers du dossier " + Folder, error);
    return false;
  }

  bool Remove(const std::string& Name, std::string& Reason) override {
    if (DeleteFileW(Wide(Name).c_str())) return true;
    Reason = Failure("suppression de " + Name, GetLastError());
    return false;
  }

  bool IdentityOf(const std::string& Name, TFileIdentity& Identity) override {
    return vorelan::IdentityOf(Name, Identity);
  }

  bool NameIsTaken(const std::string& Name) override {
    // The attributes of the name itself: a link is not followed.
    return GetFileAttributesW(Wide(Name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool ListFolder(const std::string& Folder, std::vector<std::string>& Names,
                  std::string& Reason) override {
    Names.clear();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Wide(Folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      Reason = Failure("lecture du dossier " + Folder, GetLastError());
      return false;
    }
    // A link (a reparse point) or a folder is not a file of ours, whatever
    // it leads to.
    constexpr DWORD kNotAFile =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    do {
      if ((found.dwFileAttributes & kNotAFile) == 0)
        Names.push_back(windows::Utf8(found.cFileName));
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error == ERROR_NO_MORE_FILES) return true;
    Names.clear();
    Reason = Failure("lecture du dossier " + Folder, error);
    return false;
  }

  // No permission bits to copy: the folder takes what its parent hands down.
  bool MakeFolderLike(const std::string& Folder, const std::string&, std::string& Reason) override {
    const std::wstring folder = Wide(Folder);
    if (IsFolder(folder)) return true;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    DWORD error = GetLastError();
    // Made meanwhile by someone else, or something else of that name.
    if (error == ERROR_ALREADY_EXISTS) {
      if (IsFolder(folder)) return true;
      error = ERROR_DIRECTORY;
    }
    Reason = Failure("création du dossier " + Folder, error);
    return false;
  }

  bool Link(const std::string& From, const std::string& To, std::string& Reason) override {
    if (CreateHardLinkW(Wide(To).c_str(), Wide(From).c_str(), nullptr)) return true;
    Reason = Failure("lien de " + From + " en " + To, GetLastError());
    return false;
  }

 private:
  static std::unique_ptr<TFile> Open(const std::string& Name, DWORD Access, DWORD Disposition,
                                     std::string& Reason) {
    const HANDLE file = CreateFileW(Wide(Name).c_str(), Access, windows::kShareAll, nullptr,
                                    Disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Reason = Failure("ouverture de " + Name, GetLastError());
      return nullptr;
    }
    return std::make_unique<TWindowsFile>(file, Name);
  }
};

}  // namespace

TFileSystem& SystemFileSystem() {
  // Holds nothing: one for the whole program is as good as many.
  static TWindowsFileSystem system;
  return system;
}

}  // namespace vorelan
