// A file kept open, and what tells one file from another: the catalogue
// writer keeps the file it wrote last open, to copy its unchanged pieces into
// the next one, and checks before each save that nothing else wrote to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorelan {

// What the system says of a file: which file it is (device and inode; on
// Windows the volume serial number and the file index), its size and the
// time of its last change.
struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  uint64_t Size = 0;
  int64_t ModifiedNs = 0;  // nanoseconds since the epoch
  bool Regular = false;    // a plain file, not a folder, device or pipe
  bool Folder = false;

  // The same file on the disk, whatever happened to its content.
  bool SameFileAs(const TFileIdentity& Other) const {
    return Device == Other.Device && Inode == Other.Inode;
  }
  // The same size and time of change: nothing wrote to it in between.
  bool SameSizeAndTime(const TFileIdentity& Other) const {
    return Size == Other.Size && ModifiedNs == Other.ModifiedNs;
  }
};

// The identity of the file AName names (a link is followed). False when
// there is none or the system cannot tell.
bool IdentityOf(const std::string& AName, TFileIdentity& Identity);

// One open file, closed when the object goes. Its native handle (a
// descriptor on POSIX, a HANDLE on Windows) is stored as an integer so that
// no system type shows here.
class TOpenFile {
 public:
  static constexpr std::intptr_t kNoHandle = -1;

  TOpenFile() = default;
  // Takes ownership of an open native handle.
  explicit TOpenFile(std::intptr_t Handle) : fHandle(Handle) {}
  ~TOpenFile() { Close(); }
  TOpenFile(TOpenFile&& Other) noexcept : fHandle(Other.Release()) {}
  TOpenFile& operator=(TOpenFile&& Other) noexcept {
    if (this != &Other) {
      Close();
      fHandle = Other.Release();
    }
    return *this;
  }
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;

  // Opens AName for reading. False with the system's reason.
  bool OpenForReading(const std::string& AName, std::string& Reason);
  bool IsOpen() const { return fHandle != kNoHandle; }
  std::intptr_t NativeHandle() const { return fHandle; }
  // Gives up ownership: the handle stays open and the object holds none.
  std::intptr_t Release() {
    const std::intptr_t handle = fHandle;
    fHandle = kNoHandle;
    return handle;
  }
  void Close();

  // The identity of the open file. False when the system cannot tell.
  bool Identity(TFileIdentity& Identity) const;
  // Reads Size bytes from the start of the file into Buffer. False with
  // Reason ("lecture incomplète" when the file is shorter, else the
  // system's reason).
  bool ReadFromStart(void* Buffer, size_t Size, std::string& Reason) const;

 private:
  std::intptr_t fHandle = kNoHandle;
};

}  // namespace vorelan
