// What the floors need of the operating system, the same on every system:
// clocks, resident memory, the disk's floors, running this program again in
// a child mode, a loopback UDP socket, the UDP echo and the real server as
// processes. bench_os_posix.cpp and bench_os_windows.cpp implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorelan::floors::os {

// A monotonic clock shared by every process of the machine, in ns.
int64_t WallNs();
// The user and system time of this process, in ns (in the system's ticks
// on Windows: 10 to 16 ms).
int64_t CpuNs();
// This process's resident memory now, in KiB.
double ResidentKB();
// The bytes a process has written so far, as the system counts them.
// Disk: on Linux, write_bytes of /proc/PID/io, what it sent towards the disk
// counted as the cached pages it dirtied, each whole (on recent kernels a
// page may be a folio of up to megabytes, counted whole again for a few
// bytes written into it after its last write-back); on Windows,
// WriteTransferCount. Calls: what its write calls handed to the system
// (wchar on Linux; WriteTransferCount again on Windows, which counts every
// write, a socket's too).
struct TWritten {
  int64_t Disk = 0;
  int64_t Calls = 0;
  TWritten operator-(const TWritten& Before) const {
    return {Disk - Before.Disk, Calls - Before.Calls};
  }
};
// This process's.
TWritten Written();
int ProcessId();
void SleepUs(int Us);

// The disk's floors, on File: one write of the bytes then a flush to the
// disk; and what an atomic replacement costs at the least, done as the
// server's own door does it on this system. Both stop the program on failure.
void WriteAndSync(const std::string& File, const std::string& Bytes);
void ReplaceAtomically(const std::string& File, const std::string& Bytes);

// This program run again with Args, until it ends: what it printed, its
// processor time (not a number where the system does not say), and the
// instant it was seen to end. Ok is false when it failed.
struct TChildRun {
  std::string Output;
  double CpuMs = 0;
  int64_t EndWallNs = 0;
  bool Ok = false;
};
TChildRun RunSelf(const std::vector<std::string>& Args);

// A UDP socket bound to a loopback address, the port the system's choice.
class TUdpSocket {
 public:
  explicit TUdpSocket(const char* Address = "127.0.0.1");
  ~TUdpSocket();
  TUdpSocket(const TUdpSocket&) = delete;
  TUdpSocket& operator=(const TUdpSocket&) = delete;

  uint16_t Port() const;
  void SendTo(uint16_t Port, const std::string& Text) const;
  // The next datagram within TimeoutMs; false when none came.
  bool Receive(std::string& Text, int TimeoutMs) const;
  // Waits for a datagram and sends it back to where it came from.
  void EchoOne() const;
  // Waits until one of A and B has a datagram, at most TimeoutMs.
  static void WaitEither(const TUdpSocket& A, const TUdpSocket& B, int TimeoutMs);

 private:
  intptr_t fSocket;
};

// A UDP socket that echoes every datagram, in a process of its own.
class TEchoPeer {
 public:
  TEchoPeer();
  ~TEchoPeer();
  TEchoPeer(const TEchoPeer&) = delete;
  TEchoPeer& operator=(const TEchoPeer&) = delete;

  uint16_t Port() const { return fPort; }
  // The echo process's processor time so far, in ns.
  int64_t CpuNs() const;

 private:
  struct TProcess;
  std::unique_ptr<TProcess> fProcess;
  uint16_t fPort = 0;
};

// The echo child mode (Windows starts its echo peer as this program again):
// prints the port, then echoes until killed.
[[noreturn]] void ServeUdpEcho();

// The real server program, started headless in a directory of its own.
class TServer {
 public:
  TServer();
  ~TServer();  // stops it when it still runs
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;

  // Starts it in Dir and waits until it says it listens.
  bool Start(const std::string& Dir, int TimeoutMs);
  // What it wrote on its error output, to say why it did not start.
  std::string Errors() const;
  // Every thread's processor time so far, in ns.
  int64_t CpuNs() const;
  // Its resident memory now, in KiB.
  double ResidentKB() const;
  // The bytes it has written so far (TWritten).
  TWritten Written() const;
  void Stop(int TimeoutMs);
  // Ends it at once, as a crash or a power cut would: nothing more is
  // written.
  void Kill();

 private:
  struct TProcess;
  std::unique_ptr<TProcess> fProcess;
};

// A UDP port nobody is bound to right now.
uint16_t FreeUdpPort();

}  // namespace vorelan::floors::os
