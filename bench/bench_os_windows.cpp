// The floors' system calls on Windows: the performance counter, the process
// and thread times, the working set, the I/O counters, CreateProcess for the children (the
// echo peer is this program again in its echo mode), Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come before windows.h.
#include <psapi.h>
#include <tlhelp32.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench/bench_os.h"
#include "platform/os/windows/system_text.h"

namespace vorelan::floors::os {

namespace {

// The Windows build's one converter, the door's.
using windows::Wide;

[[noreturn]] void Die(const std::string& What) {
  std::fprintf(stderr, "floors: %s (error %lu)\n", What.c_str(), GetLastError());
  std::exit(1);
}

int64_t Hundreds(FILETIME Time) {
  return static_cast<int64_t>((uint64_t{Time.dwHighDateTime} << 32) | Time.dwLowDateTime);
}

// Wine runs this program: it says nothing true of another process's
// processor time once that process has ended.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// User and kernel time of a running process, in ns: GetProcessTimes, or the
// sum of its threads' times when that is more (Wine gives another process's
// times too short, its threads' right; on Windows the process's include the
// threads that have ended).
int64_t RunningProcessCpuNs(HANDLE Process, DWORD Id) {
  FILETIME created, ended, kernel, user;
  int64_t process = 0;
  if (GetProcessTimes(Process, &created, &ended, &kernel, &user))
    process = (Hundreds(kernel) + Hundreds(user)) * 100;
  int64_t threads = 0;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != Id) continue;
      const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
      if (thread == nullptr) continue;
      if (GetThreadTimes(thread, &created, &ended, &kernel, &user))
        threads += (Hundreds(kernel) + Hundreds(user)) * 100;
      CloseHandle(thread);
    }
    CloseHandle(snapshot);
  }
  return std::max(process, threads);
}

double WorkingSetKB(HANDLE Process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(Process, &counters, sizeof counters)) return 0;
  return static_cast<double>(counters.WorkingSetSize) / 1024;
}

TWritten WrittenBy(HANDLE Process) {
  IO_COUNTERS counters{};
  if (!GetProcessIoCounters(Process, &counters)) return {};
  const auto bytes = static_cast<int64_t>(counters.WriteTransferCount);
  return {bytes, bytes};
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path, size);
  return self.substr(0, self.find_last_of(L"\\/") + 1);
}

std::wstring SelfPath() {
  wchar_t path[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, size);
}

// The command line of Program and Args, each word quoted (none holds a
// quote).
std::wstring CommandLine(const std::wstring& Program, const std::vector<std::string>& Args) {
  std::wstring line = L"\"" + Program + L"\"";
  for (const std::string& arg : Args) line += L" \"" + Wide(arg) + L"\"";
  return line;
}

// A started process, closed (and killed, when it still runs) when it goes.
struct TStarted {
  PROCESS_INFORMATION Info{};
  bool Running = false;

  // Starts Program Args in Dir (this one's when empty), its output to
  // Output (this process's when null), its errors to Errors (idem).
  void Start(const std::wstring& Program, const std::vector<std::string>& Args,
             const std::string& Dir, HANDLE Output, HANDLE Errors) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = Output != nullptr ? Output : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = Errors != nullptr ? Errors : GetStdHandle(STD_ERROR_HANDLE);
    std::wstring line = CommandLine(Program, Args);
    const std::wstring dir = Wide(Dir);
    if (!CreateProcessW(Program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &startup, &Info))
      Die("cannot start a process");
    Running = true;
  }
  void Kill() {
    if (!Running) return;
    TerminateProcess(Info.hProcess, 1);
    WaitForSingleObject(Info.hProcess, 10000);
    Running = false;
  }
  ~TStarted() {
    Kill();
    if (Info.hProcess != nullptr) {
      CloseHandle(Info.hThread);
      CloseHandle(Info.hProcess);
    }
  }
};

// A pipe whose writing end a child inherits.
struct TPipe {
  HANDLE Read = nullptr, Write = nullptr;
  TPipe() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (!CreatePipe(&Read, &Write, &inherited, 0)) Die("CreatePipe");
    SetHandleInformation(Read, HANDLE_FLAG_INHERIT, 0);
  }
  void CloseWrite() {
    CloseHandle(Write);
    Write = nullptr;
  }
  ~TPipe() {
    if (Write != nullptr) CloseHandle(Write);
    CloseHandle(Read);
  }
};

// A file a child writes its output to, read by name meanwhile.
HANDLE InheritedFile(const std::string& Name) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE file = CreateFileW(Wide(Name).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Die("cannot create " + Name);
  return file;
}

std::string FileText(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(HANDLE File, const std::string& Bytes) {
  for (size_t done = 0; done < Bytes.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(Bytes.size() - done, 1 << 30));
    DWORD written = 0;
    if (!WriteFile(File, Bytes.data() + done, chunk, &written, nullptr) || written == 0)
      Die("write failed");
    done += written;
  }
}

HANDLE CreateForWriting(const std::string& File) {
  const HANDLE file = CreateFileW(Wide(File).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Die("cannot open " + File);
  return file;
}

// Winsock, started while a socket lives (the system counts the starts).
void StartWinsock() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) Die("WSAStartup");
}

SOCKET Socket(intptr_t Handle) { return static_cast<SOCKET>(Handle); }

}  // namespace

int64_t WallNs() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return count.QuadPart / frequency.QuadPart * 1000000000 +
         count.QuadPart % frequency.QuadPart * 1000000000 / frequency.QuadPart;
}

int64_t CpuNs() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  return (Hundreds(kernel) + Hundreds(user)) * 100;
}

double ResidentKB() { return WorkingSetKB(GetCurrentProcess()); }

TWritten Written() { return WrittenBy(GetCurrentProcess()); }

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

void SleepUs(int Us) { Sleep(static_cast<DWORD>(std::max(1, Us / 1000))); }

void WriteAndSync(const std::string& File, const std::string& Bytes) {
  const HANDLE file = CreateForWriting(File);
  WriteAll(file, Bytes);
  FlushFileBuffers(file);
  CloseHandle(file);
}

// A temporary file written and flushed, then moved over the file, written
// through.
void ReplaceAtomically(const std::string& File, const std::string& Bytes) {
  const std::string temp = File + ".floor" + std::to_string(GetTickCount64() % 1000000);
  const HANDLE file = CreateForWriting(temp);
  WriteAll(file, Bytes);
  FlushFileBuffers(file);
  CloseHandle(file);
  if (!MoveFileExW(Wide(temp).c_str(), Wide(File).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Die("MoveFileExW");
}

TChildRun RunSelf(const std::vector<std::string>& Args) {
  TPipe output;
  TStarted child;
  child.Start(SelfPath(), Args, "", output.Write, nullptr);
  output.CloseWrite();
  TChildRun run;
  char buffer[256];
  for (DWORD got = 0; ReadFile(output.Read, buffer, sizeof buffer, &got, nullptr) && got > 0;)
    run.Output.append(buffer, got);
  WaitForSingleObject(child.Info.hProcess, INFINITE);
  child.Running = false;
  run.EndWallNs = WallNs();
  DWORD status = 1;
  GetExitCodeProcess(child.Info.hProcess, &status);
  run.Ok = status == 0;
  FILETIME created, ended, kernel, user;
  if (!UnderWine() && GetProcessTimes(child.Info.hProcess, &created, &ended, &kernel, &user)) {
    run.CpuMs = static_cast<double>(Hundreds(kernel) + Hundreds(user)) / 1e4;
  } else {
    run.CpuMs = std::nan("");
  }
  return run;
}

// --- Sockets ---------------------------------------------------------------------

TUdpSocket::TUdpSocket(const char* Address) {
  StartWinsock();
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) Die("socket");
  fSocket = static_cast<intptr_t>(s);
  const int buffer = 4 << 20;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, Address, &local.sin_addr);
  if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    Die(std::string("cannot bind ") + Address);
}

TUdpSocket::~TUdpSocket() {
  closesocket(Socket(fSocket));
  WSACleanup();
}

uint16_t TUdpSocket::Port() const {
  sockaddr_in local{};
  int size = sizeof local;
  getsockname(Socket(fSocket), reinterpret_cast<sockaddr*>(&local), &size);
  return ntohs(local.sin_port);
}

void TUdpSocket::SendTo(uint16_t Port, const std::string& Text) const {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(Port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  sendto(Socket(fSocket), Text.data(), static_cast<int>(Text.size()), 0,
         reinterpret_cast<sockaddr*>(&to), sizeof to);
}

bool TUdpSocket::Receive(std::string& Text, int TimeoutMs) const {
  WSAPOLLFD p{Socket(fSocket), POLLRDNORM, 0};
  if (WSAPoll(&p, 1, TimeoutMs) <= 0) return false;
  char buffer[65536];
  const int size = recv(Socket(fSocket), buffer, sizeof buffer, 0);
  if (size < 0) return false;
  Text.assign(buffer, static_cast<size_t>(size));
  return true;
}

void TUdpSocket::EchoOne() const {
  char buffer[65536];
  sockaddr_in from{};
  int size = sizeof from;
  const int got = recvfrom(Socket(fSocket), buffer, sizeof buffer, 0,
                           reinterpret_cast<sockaddr*>(&from), &size);
  if (got < 0) return;
  sendto(Socket(fSocket), buffer, got, 0, reinterpret_cast<sockaddr*>(&from), size);
}

void TUdpSocket::WaitEither(const TUdpSocket& A, const TUdpSocket& B, int TimeoutMs) {
  WSAPOLLFD p[2] = {{Socket(A.fSocket), POLLRDNORM, 0}, {Socket(B.fSocket), POLLRDNORM, 0}};
  WSAPoll(p, 2, TimeoutMs);
}

uint16_t FreeUdpPort() {
  TUdpSocket probe("0.0.0.0");
  return probe.Port();
}

// --- The echo peer: this program again, in its echo mode --------------------------

struct TEchoPeer::TProcess {
  TStarted Started;
};

TEchoPeer::TEchoPeer() : fProcess(std::make_unique<TProcess>()) {
  TPipe output;
  fProcess->Started.Start(SelfPath(), {"--udp-echo"}, "", output.Write, nullptr);
  output.CloseWrite();
  std::string line;
  char c;
  for (DWORD got = 0; ReadFile(output.Read, &c, 1, &got, nullptr) && got == 1 && c != '\n';)
    line += c;
  fPort = static_cast<uint16_t>(std::atoi(line.c_str()));
  if (fPort == 0) Die("the UDP echo did not start");
}

TEchoPeer::~TEchoPeer() = default;

int64_t TEchoPeer::CpuNs() const {
  return RunningProcessCpuNs(fProcess->Started.Info.hProcess, fProcess->Started.Info.dwProcessId);
}

// --- The server: vorelan-server.exe beside this program ----------------------------

// Its output goes to files in its directory, read while it runs: a pipe
// nobody reads while the requests are measured would fill and stop it.
struct TServer::TProcess {
  TStarted Started;
  std::string OutputFile, ErrorsFile;
};

TServer::TServer() : fProcess(std::make_unique<TProcess>()) {}
TServer::~TServer() = default;

bool TServer::Start(const std::string& Dir, int TimeoutMs) {
  fProcess->OutputFile = Dir + "\\floors-server-output.txt";
  fProcess->ErrorsFile = Dir + "\\floors-server-errors.txt";
  const HANDLE output = InheritedFile(fProcess->OutputFile);
  const HANDLE errors = InheritedFile(fProcess->ErrorsFile);
  fProcess->Started.Start(ProgramFolder() + L"vorelan-server.exe", {"--headless"}, Dir, output,
                          errors);
  CloseHandle(output);
  CloseHandle(errors);
  for (int waited = 0; waited < TimeoutMs; waited += 50) {
    if (FileText(fProcess->OutputFile).find("Server en ecoute") != std::string::npos) return true;
    if (WaitForSingleObject(fProcess->Started.Info.hProcess, 50) == WAIT_OBJECT_0) {
      fProcess->Started.Running = false;
      return false;
    }
  }
  return false;
}

std::string TServer::Errors() const { return FileText(fProcess->ErrorsFile); }

int64_t TServer::CpuNs() const {
  return RunningProcessCpuNs(fProcess->Started.Info.hProcess, fProcess->Started.Info.dwProcessId);
}

double TServer::ResidentKB() const { return WorkingSetKB(fProcess->Started.Info.hProcess); }

TWritten TServer::Written() const { return WrittenBy(fProcess->Started.Info.hProcess); }

// Ended at once: its catalogue is a scratch copy, and a console event to
// another process group is not something every Windows (nor Wine) delivers
// to a program without a console of its own.
void TServer::Stop(int) { fProcess->Started.Kill(); }

void TServer::Kill() { fProcess->Started.Kill(); }

}  // namespace vorelan::floors::os
