#include "platform/os/windows/standard_streams.h"

#include <fcntl.h>
#include <io.h>

namespace vorelan::windows {

namespace {

// The descriptor the system's side knows the stream by.
int StandardFd(std::FILE* AStream) { return AStream == stdout ? 1 : 2; }
DWORD StandardHandle(std::FILE* AStream) {
  return AStream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

// A stream the C library left without a descriptor gets the standard one.
// The C library's own way, freopen, refuses such a stream in Wine's
// msvcrt.dll, whose FILE is open to the program: its descriptor is set.
void GiveDescriptor(std::FILE* AStream) {
  if (_fileno(AStream) >= 0) return;
  if (std::freopen("NUL", "wb", AStream) != nullptr && _fileno(AStream) >= 0) return;
#ifndef _UCRT
  AStream->_file = StandardFd(AStream);
#endif
}

// AStream's descriptor, and the standard one, onto AFd.
void MoveOnto(std::FILE* AStream, int AFd) {
  std::fflush(AStream);
  _dup2(AFd, StandardFd(AStream));
  GiveDescriptor(AStream);
  const int streamFd = _fileno(AStream);
  if (streamFd >= 0 && streamFd != StandardFd(AStream)) _dup2(AFd, streamFd);
  SetStdHandle(StandardHandle(AStream),
               reinterpret_cast<HANDLE>(_get_osfhandle(StandardFd(AStream))));
  std::clearerr(AStream);
}

}  // namespace

void PointStream(std::FILE* AStream, HANDLE AHandle) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(AHandle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(AHandle);
    return;
  }
  MoveOnto(AStream, fd);
  _close(fd);
}

int SaveStream(std::FILE* AStream) {
  std::fflush(AStream);
  const int fd = _fileno(AStream);
  return fd >= 0 ? _dup(fd) : -1;
}

void PutStreamBack(std::FILE* AStream, int ASaved) {
  const int fd = ASaved >= 0 ? ASaved : _open("NUL", _O_WRONLY | _O_BINARY);
  if (fd < 0) return;
  MoveOnto(AStream, fd);
  _close(fd);
}

}  // namespace vorelan::windows
