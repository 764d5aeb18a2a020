// Appending whole lines on Windows: WriteFile at the end of a file opened for
// appending, undone by SetEndOfFile at the size it had when the system takes
// only part of it.
#include "platform/os/append_file.h"

#include "platform/os/windows/handles.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

using windows::ToHandle;

bool SizeOf(HANDLE AFile, uint64_t& Size) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AFile, &size)) return false;
  Size = static_cast<uint64_t>(size.QuadPart);
  return true;
}

bool CutAt(HANDLE AFile, uint64_t Size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(Size);
  return SetFilePointerEx(AFile, at, nullptr, FILE_BEGIN) && SetEndOfFile(AFile);
}

}  // namespace

bool TAppendFile::Open(const std::string& AFileName, std::string& Reason) {
  fFile.Close();
  fFileName = AFileName;
  const HANDLE file =
      CreateFileW(windows::Wide(AFileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                  windows::kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Reason = "ouverture de " + AFileName + " : " + windows::LastReason();
    return false;
  }
  TOpenFile opened(windows::FromHandle(file));
  uint64_t size = 0;
  uint64_t whole = 0;
  const auto readAt = [file](char* Buffer, size_t Length, uint64_t At) {
    OVERLAPPED at = windows::AtOffset(At);
    DWORD got = 0;
    return ReadFile(file, Buffer, static_cast<DWORD>(Length), &got, &at) && got == Length;
  };
  if (!SizeOf(file, size) || (size > 0 && !WholeLinesSize(readAt, size, whole))) {
    Reason = "lecture de " + AFileName + " : " + windows::LastReason();
    return false;
  }
  if (size == 0) whole = 0;
  if (whole != size && !CutAt(file, whole)) {
    Reason = "troncature de " + AFileName + " : " + windows::LastReason();
    return false;
  }
  fFile = std::move(opened);
  return true;
}

bool TAppendFile::Append(std::string_view Bytes, std::string& Reason) {
  if (!fFile.IsOpen()) {
    Reason = "fichier non ouvert";
    return false;
  }
  const HANDLE file = ToHandle(fFile.NativeHandle());
  uint64_t size = 0;
  if (!SizeOf(file, size)) {
    Reason = "taille de " + fFileName + " : " + windows::LastReason();
    return false;
  }
  // Written at the end as it stands now, in one call.
  OVERLAPPED at = windows::AtOffset(size);
  DWORD written = 0;
  const bool ok =
      WriteFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, &at) != 0;
  if (ok && written == Bytes.size()) return true;
  const std::string why = ok ? "disque plein" : windows::LastReason();
  // Whatever part went in is taken back: the next line starts where this
  // one would have.
  if (written > 0 && !CutAt(file, size)) {
    Reason = "écriture incomplète dans " + fFileName + ", non annulée : " + windows::LastReason();
    return false;
  }
  Reason = "écriture dans " + fFileName + " : " + why;
  return false;
}

bool TAppendFile::Sync(std::string& Reason) {
  if (!fFile.IsOpen()) return true;
  if (FlushFileBuffers(ToHandle(fFile.NativeHandle()))) return true;
  Reason = "FlushFileBuffers de " + fFileName + " : " + windows::LastReason();
  return false;
}

}  // namespace vorelan
