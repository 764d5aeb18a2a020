// stdout and stderr moved onto other handles (a console, the service's log,
// a file) and back. The C library of a program the system started without
// a console may have left these streams without a descriptor at all: they
// get one first, so that what the program prints reaches the new handle.
#pragma once

#include <windows.h>

#include <cstdio>

namespace vorelan::windows {

// AStream (stdout or stderr) writes to AHandle from now on, and owns it;
// the process's standard handle follows.
void PointStream(std::FILE* AStream, HANDLE AHandle);

// A copy of where AStream writes now, for PutStreamBack; -1 when nowhere.
int SaveStream(std::FILE* AStream);

// AStream back where it wrote when ASaved (SaveStream) was taken, on NUL
// when that was nowhere; ASaved is closed.
void PutStreamBack(std::FILE* AStream, int ASaved);

}  // namespace vorelan::windows
