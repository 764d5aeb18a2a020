// File replacement on Windows: a new file beside the target (CREATE_NEW
// under a random name), the unchanged runs copied through memory,
// FlushFileBuffers, then the rename over the target. The target may be held
// open by this program (the catalogue writer keeps the file it wrote last):
// Windows 10's POSIX rename replaces it all the same, as rename does on
// POSIX; where that rename is not known, MoveFileExW does it.
#include "platform/os/atomic_file.h"

#include <cstring>
#include <vector>

#include "platform/os/windows/handles.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

using windows::Failure;
using windows::FromHandle;
using windows::ToHandle;

HANDLE Handle(const TOpenFile& File) { return ToHandle(File.NativeHandle()); }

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

// Renames the open file AFile over ATarget in one step, with the POSIX
// semantics: Unknown where the system has them not; Failed with Error.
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
  // Before Windows 10 (1709), or on a file system without them.
  const bool unknown = Error == ERROR_INVALID_PARAMETER || Error == ERROR_NOT_SUPPORTED ||
                       Error == ERROR_INVALID_FUNCTION || Error == ERROR_CALL_NOT_IMPLEMENTED;
  return unknown ? TRename::Unknown : TRename::Failed;
}

}  // namespace

TAtomicFileWriter::~TAtomicFileWriter() {
  if (fFile.IsOpen()) {
    fFile.Close();
    DeleteFileW(windows::Wide(fTempName).c_str());
  }
}

bool TAtomicFileWriter::Open(const std::string& AFileName, std::string& Reason) {
  fFileName = AFileName;
  // A name already taken is drawn again: CREATE_NEW never opens an old file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fTempName = AFileName + "." + windows::RandomSuffix();
    const HANDLE file =
        CreateFileW(windows::Wide(fTempName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    windows::kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      fFile = TOpenFile(FromHandle(file));
      fBuffer.reserve(kBufferSize);
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      Reason = Failure("création du fichier temporaire impossible", error);
      return false;
    }
  }
  Reason = Failure("création du fichier temporaire impossible", ERROR_FILE_EXISTS);
  return false;
}

void TAtomicFileWriter::WriteAll(const char* Data, size_t Size) {
  while (Size > 0 && fWriteError == 0) {
    const DWORD ask = static_cast<DWORD>(Size < (1u << 30) ? Size : (1u << 30));
    DWORD n = 0;
    if (!WriteFile(Handle(fFile), Data, ask, &n, nullptr)) {
      fWriteError = static_cast<int>(GetLastError());
      return;
    }
    Data += n;
    Size -= n;
    fWritten += n;
  }
}

// Windows copies no range of one file into another inside the kernel: the
// unchanged runs always go through memory.
void TAtomicFileWriter::CopyNow(const TOpenFile& Source, uint64_t SourceOffset, uint64_t Length) {
  Flush();
  fKernelCopy = false;
  while (Length > 0 && fWriteError == 0) {
    const size_t got = CopyThroughMemory(Source, SourceOffset, Length);
    if (got == 0) {
      // The source ends before the bytes asked for.
      if (fWriteError == 0) fWriteError = ERROR_HANDLE_EOF;
      fSourceFailed = true;
      return;
    }
    SourceOffset += got;
    Length -= got;
  }
}

size_t TAtomicFileWriter::CopyThroughMemory(const TOpenFile& Source, uint64_t SourceOffset,
                                            uint64_t Length) {
  std::vector<char> chunk(Length < (1u << 20) ? static_cast<size_t>(Length) : (1u << 20));
  OVERLAPPED at = windows::AtOffset(SourceOffset);
  DWORD n = 0;
  if (!ReadFile(Handle(Source), chunk.data(), static_cast<DWORD>(chunk.size()), &n, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    fWriteError = static_cast<int>(error);
    fSourceFailed = true;
    return 0;
  }
  WriteAll(chunk.data(), n);
  return fWriteError == 0 ? n : 0;
}

bool TAtomicFileWriter::Abandon(const std::string& What, int Err, std::string& Reason) {
  fFile.Close();
  DeleteFileW(windows::Wide(fTempName).c_str());
  Reason = Failure(What, static_cast<uint32_t>(Err));
  return false;
}

// Windows has no call that starts writing part of a file back, or waits
// for part of it: the commit's FlushFileBuffers does all of it.
void TAtomicFileWriter::AskWriteback(uint64_t, uint64_t) {}
bool TAtomicFileWriter::WaitWritten(uint64_t, uint64_t) { return false; }

bool TAtomicFileWriter::Replace(std::string& Reason, bool KeepOpen) {
  if (!fFile.IsOpen()) {
    Reason = "aucun fichier temporaire ouvert";
    return false;
  }
  Flush();
  if (fWriteError != 0) return Abandon("écriture", fWriteError, Reason);
  if (!FlushFileBuffers(Handle(fFile))) {
    return Abandon("FlushFileBuffers", static_cast<int>(GetLastError()), Reason);
  }
  const std::wstring target = windows::Wide(fFileName);
  // Taken before the rename: Wine no longer tells the volume of a handle
  // whose file was renamed.
  TFileIdentity written;
  fFile.Identity(written);
  DWORD error = ERROR_SUCCESS;
  TRename renamed = PosixRename(Handle(fFile), target, error);
  if (renamed == TRename::Unknown) {
    // MoveFileExW renames the file still open (it shares deleting), but not
    // over a target that something holds open.
    renamed = MoveFileExW(windows::Wide(fTempName).c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                  ? TRename::Done
                  : TRename::Failed;
    if (renamed == TRename::Failed) error = GetLastError();
  }
  if (renamed != TRename::Done) {
    // A file held open (not a folder in the way): the new file is kept for
    // a commit once the holder has let go.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    fTargetBusy = (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
                  attributes != INVALID_FILE_ATTRIBUTES &&
                  (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (fTargetBusy) {
      Reason = Failure("remplacement du fichier", error);
      return false;
    }
    return Abandon("remplacement du fichier", static_cast<int>(error), Reason);
  }
  fTargetBusy = false;
  if (KeepOpen) {
    KeepWithoutDeleteAccess(written);
  } else {
    fFile.Close();
  }
  return true;
}

// The handle that renamed the file may delete it, which every other opening
// that does not share deleting (the C library's fopen, most programs) would
// collide with as long as it is open: the file is kept open again, for
// reading and writing only.
void TAtomicFileWriter::KeepWithoutDeleteAccess(const TFileIdentity& AWritten) {
  const HANDLE reopened =
      CreateFileW(windows::Wide(fFileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                  windows::kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (reopened == INVALID_HANDLE_VALUE) return;
  TOpenFile candidate(FromHandle(reopened));
  TFileIdentity found;
  // Another file may have taken the name in between: keep the one written.
  if (candidate.Identity(found) && found.SameFileAs(AWritten)) {
    fFile = std::move(candidate);
  }
}

}  // namespace vorelan
