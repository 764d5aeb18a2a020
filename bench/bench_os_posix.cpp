// The floors' system calls on Linux: /proc for memory, the bytes written and
// another process's processor time, fork for the children, POSIX sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "bench/bench_os.h"
#include "tests/support/server_process.h"

namespace vorelan::floors::os {

namespace fs = std::filesystem;

namespace {

// Ends the program through std::exit, which does not unwind the callers: descriptors they hold
// stay open until the process is gone.
[[noreturn]] void Die(const std::string& What) {
  std::fprintf(stderr, "floors: %s\n", What.c_str());
  std::exit(1);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. A result of 0
// counts as a failure, or the loop might never end.
void WriteAll(int Fd, const std::string& Bytes) {
  for (size_t done = 0; done < Bytes.size();) {
    const ssize_t n = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
    if (n <= 0) Die("write failed");
    done += size_t(n);
  }
}

// The time every thread of Pid has spent on a processor.
int64_t ThreadsCpuNs(pid_t Pid) {
  int64_t total = 0;
  // With an error code the iterator comes out empty instead of throwing when the folder cannot be
  // opened, so a process already gone gives 0.
  std::error_code error;
  const fs::path tasks = "/proc/" + std::to_string(Pid) + "/task";
  for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
    // The first number of schedstat is the thread's running time in ns. A thread that ended since
    // the listing cannot be read and adds nothing.
    std::ifstream stat(task.path() / "schedstat");
    long long ns = 0;
    if (stat >> ns) total += ns;
  }
  return total;
}

// The field Name of a /proc file of "name: value" lines (0 when absent).
double ProcField(const std::string& File, const std::string& Name) {
  std::ifstream in(File);
  for (std::string line; std::getline(in, line);) {
    // The name must start the line and be followed by the colon, so "write_bytes" does not match
    // "cancelled_write_bytes". stod skips the blanks and stops at the unit: "VmRSS:   5120 kB"
    // gives 5120.
    if (line.rfind(Name + ":", 0) == 0) return std::stod(line.substr(Name.size() + 1));
  }
  return 0;
}

// Process is a folder name under /proc: "self" or a process id in decimal. Each field reopens the
// file, so the two figures are read a moment apart.
TWritten WrittenBy(const std::string& Process) {
  const std::string file = "/proc/" + Process + "/io";
  return {static_cast<int64_t>(ProcField(file, "write_bytes")),
          static_cast<int64_t>(ProcField(file, "wchar"))};
}

}  // namespace

int64_t WallNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Widened before the multiplication, so that it is done in 64 bits: 2 s and 5 ns give
  // 2000000005.
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t CpuNs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double ResidentKB() { return ProcField("/proc/self/status", "VmRSS"); }

TWritten Written() { return WrittenBy("self"); }

int ProcessId() { return ::getpid(); }

void SleepUs(int Us) { ::usleep(static_cast<useconds_t>(Us)); }

void WriteAndSync(const std::string& File, const std::string& Bytes) {
  const int fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Die("open " + File);
  WriteAll(fd, Bytes);
  ::fsync(fd);
  ::close(fd);
}

// A temporary file written and synced, renamed over the file, and the
// folder synced.
void ReplaceAtomically(const std::string& File, const std::string& Bytes) {
  // mkstemp writes the chosen name over the six X, hence a modifiable string. The temporary file
  // sits beside File because rename cannot cross file systems.
  std::string temp = File + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) Die("mkstemp");
  WriteAll(fd, Bytes);
  ::fsync(fd);
  ::close(fd);
  // Renamed only after the bytes were synced, so that the name does not come to stand for contents
  // still on their way to the disk.
  if (::rename(temp.c_str(), File.c_str()) != 0) Die("rename");
  // The rename is a change to the folder, so the folder needs a sync of its own to make it last.
  const int dir = ::open(fs::path(File).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  ::fsync(dir);
  ::close(dir);
}

TChildRun RunSelf(const std::vector<std::string>& Args) {
  int out[2];
  if (::pipe(out) != 0) Die("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    // The copy is complete before any pointer into it is taken: growing it afterwards could move
    // the strings argv points to.
    std::vector<std::string> args = Args;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    // Reached only when execv failed. _exit leaves alone the stdio buffers copied from the parent,
    // which exit would print a second time; 127 makes Ok false.
    _exit(127);
  }
  ::close(out[1]);
  TChildRun run;
  char buffer[256];
  // Read to the end before waiting: a child with more output than the pipe holds would block while
  // the parent waited for it. The end comes only once every writing end is closed, the parent's
  // own included.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    run.Output.append(buffer, size_t(n));
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.EndWallNs = WallNs();
  // A child ended by a signal has not exited, so it counts as failed too.
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // User and system time together, in ms: 1 s and 250000 us give 1250.
  run.CpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return run;
}

// --- Sockets ---------------------------------------------------------------------

TUdpSocket::TUdpSocket(const char* Address) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  fSocket = fd;
  // Asks for 4 MiB so that bursts can queue between two reads; the system may grant less, and the
  // result is not looked at.
  const int buffer = 4 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  // The port stays zero, which lets the system choose one; Port() asks for it afterwards.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, Address, &local.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    Die(std::string("cannot bind ") + Address);
  }
}

TUdpSocket::~TUdpSocket() { ::close(static_cast<int>(fSocket)); }

uint16_t TUdpSocket::Port() const {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  ::getsockname(static_cast<int>(fSocket), reinterpret_cast<sockaddr*>(&local), &size);
  return ntohs(local.sin_port);
}

void TUdpSocket::SendTo(uint16_t Port, const std::string& Text) const {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(Port);
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  ::sendto(static_cast<int>(fSocket), Text.data(), Text.size(), 0, reinterpret_cast<sockaddr*>(&to),
           sizeof to);
}

bool TUdpSocket::Receive(std::string& Text, int TimeoutMs) const {
  pollfd p{static_cast<int>(fSocket), POLLIN, 0};
  if (::poll(&p, 1, TimeoutMs) <= 0) return false;
  // Larger than any UDP datagram over IPv4, so none is cut short. An empty datagram is a success
  // with an empty Text.
  char buffer[65536];
  const ssize_t size = ::recv(static_cast<int>(fSocket), buffer, sizeof buffer, 0);
  if (size < 0) return false;
  Text.assign(buffer, static_cast<size_t>(size));
  return true;
}

void TUdpSocket::EchoOne() const {
  const int fd = static_cast<int>(fSocket);
  pollfd p{fd, POLLIN, 0};
  // -1 waits without limit. An interrupted wait returns with nothing echoed, so a caller that
  // serves on must call again.
  if (::poll(&p, 1, -1) <= 0) return;
  char buffer[65536];
  sockaddr_in from{};
  socklen_t size = sizeof from;
  const ssize_t got =
      ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
  if (got < 0) return;
  ::sendto(fd, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), size);
}

// Does not say which socket is ready, nor whether the time ran out: the caller finds out by
// calling Receive on each.
void TUdpSocket::WaitEither(const TUdpSocket& A, const TUdpSocket& B, int TimeoutMs) {
  pollfd p[2] = {{static_cast<int>(A.fSocket), POLLIN, 0},
                 {static_cast<int>(B.fSocket), POLLIN, 0}};
  ::poll(p, 2, TimeoutMs);
}

uint16_t FreeUdpPort() { return e2e::FreeUdpPort(); }

// --- The echo peer: this process forked, echoing ------------------------------------

struct TEchoPeer::TProcess {
  pid_t Pid = -1;
};

TEchoPeer::TEchoPeer() : fProcess(std::make_unique<TProcess>()) {
  int ports[2];
  if (::pipe(ports) != 0) Die("pipe");
  // Text still buffered would be copied by fork and flushed by the child into the pipe, ahead of
  // the port the parent expects there.
  std::fflush(stdout);
  fProcess->Pid = ::fork();
  if (fProcess->Pid == 0) {
    ::dup2(ports[1], 1);
    ::close(ports[0]);
    ::close(ports[1]);
    // Does not return, so the child never runs on into the parent's half of the constructor.
    ServeUdpEcho();
  }
  ::close(ports[1]);
  // Read byte by byte up to the line end, as the child keeps the pipe open while it echoes. If it
  // dies first, the line stays empty, the port becomes 0 and the program stops below.
  std::string line;
  char c;
  while (::read(ports[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(ports[0]);
  fPort = static_cast<uint16_t>(std::atoi(line.c_str()));
  if (fPort == 0) Die("the UDP echo did not start");
}

// The echo loop has no end of its own, hence the kill; the wait then collects the child so that no
// zombie remains.
TEchoPeer::~TEchoPeer() {
  ::kill(fProcess->Pid, SIGKILL);
  ::waitpid(fProcess->Pid, nullptr, 0);
}

int64_t TEchoPeer::CpuNs() const { return ThreadsCpuNs(fProcess->Pid); }

// --- The server, through the end-to-end tests' harness ----------------------------

struct TServer::TProcess {
  e2e::TServerProcess Process;
};

TServer::TServer() : fProcess(std::make_unique<TProcess>()) {}
// Defined here, where TProcess is complete, as unique_ptr needs in order to delete it.
TServer::~TServer() = default;

// The awaited text is what the server prints once it listens; it is not waited for when the
// process could not be started.
bool TServer::Start(const std::string& Dir, int TimeoutMs) {
  return fProcess->Process.Start(Dir) &&
         fProcess->Process.WaitForStdout("Server en ecoute", TimeoutMs);
}

std::string TServer::Errors() const { return fProcess->Process.Stderr(); }

int64_t TServer::CpuNs() const { return ThreadsCpuNs(fProcess->Process.Pid()); }

// 0 when the status file can no longer be read.
double TServer::ResidentKB() const {
  return ProcField("/proc/" + std::to_string(fProcess->Process.Pid()) + "/status", "VmRSS");
}

TWritten TServer::Written() const { return WrittenBy(std::to_string(fProcess->Process.Pid())); }

void TServer::Stop(int TimeoutMs) { fProcess->Process.Terminate(TimeoutMs); }

void TServer::Kill() { fProcess->Process.Kill(); }

}  // namespace vorelan::floors::os
