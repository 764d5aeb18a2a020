// Starts the real server program in a directory of its own and stops it:
// what the end-to-end tests and the benchmarks share.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorelan::e2e {

// The server program the build left beside the other programs.
std::string ServerPath();

// The command that starts the server: the words of VORELAN_SERVER_COMMAND
// when it is set (another build of the server, such as the Windows one run
// by Wine: "/abs/scripts/wine-run /abs/build-windows/vorelan-server.exe",
// absolute paths, since the server starts in its own directory), else
// ServerPath() alone.
std::vector<std::string> ServerCommand();

// The signal that asks the server to stop as closing its window does:
// SIGTERM, or SIGINT when VORELAN_SERVER_STOP_SIGNAL is "INT" (Wine turns
// SIGINT into the console's Ctrl+C, and SIGTERM into an end without a save).
int StopSignal();

// Today's local date in strftime's AFormat ("%d/%m/%Y"), as the server
// writes the dates of the day.
std::string LocalToday(const char* AFormat);

// A UDP port nobody is bound to right now (the system picks it).
uint16_t FreeUdpPort();

// Writes Data/Parametres.ini (on `port`, followed by the lines of
// `moreSettings` in the same [general] section) and, when not empty,
// Data/Articles.xml.
void WriteServerData(const std::filesystem::path& dir, uint16_t port, const std::string& catalogue,
                     const std::string& moreSettings = "");

class TServerProcess {
 public:
  TServerProcess() = default;
  ~TServerProcess();  // stops the server when it still runs
  TServerProcess(const TServerProcess&) = delete;
  TServerProcess& operator=(const TServerProcess&) = delete;

  // The program Start runs; ServerCommand() unless set (a benchmark may run
  // an older build for comparison, a test the Linux build beside another).
  void SetProgram(std::string program) { fProgram = std::move(program); }

  // Runs `program args...` in `dir`, stdout and stderr captured; Stdout()
  // and Stderr() then hold this run's output only (unless SetOutputFiles
  // sends it to files). False while an earlier run still runs.
  bool Start(const std::filesystem::path& dir,
             const std::vector<std::string>& args = {"--headless"});
  // For the next Start: no file the server writes may grow past `bytes` (a
  // full disk, as the server sees it). A negative value lifts the limit. A
  // write past it must fail with EFBIG rather than end the server: the
  // server ignores SIGXFSZ itself, as it does for its users; only a server
  // run through VORELAN_SERVER_COMMAND (Wine, whose processes know nothing
  // of that signal, as a Windows program never meets it) gets it ignored by
  // the harness.
  void SetFileSizeLimit(long long bytes) { fFileSizeLimit = bytes; }
  // For the next Start: run the server as this user (and the group of the
  // same number), as an administrator's service account would. Needs root.
  void SetUser(uid_t user) { fUser = user; }
  // For the next Start: stdout and stderr go to these existing files
  // (appended to), as a service manager connects them to its journal;
  // Stdout() and Stderr() then give what the files hold.
  void SetOutputFiles(std::filesystem::path StdoutFile, std::filesystem::path StderrFile) {
    fStdoutFile = std::move(StdoutFile);
    fStderrFile = std::move(StderrFile);
  }
  // For the next Start: Name set to Value in the server's environment, or
  // removed from it when there is no Value.
  void SetEnvironment(const std::string& Name, std::optional<std::string> Value) {
    fEnvironment.emplace_back(Name, std::move(Value));
  }
  // Reads the output until `text` appears on stdout or the process ends or
  // `timeoutMs` passes.
  bool WaitForStdout(const std::string& text, int timeoutMs) {
    return WaitFor(fStdout, text, timeoutMs);
  }
  bool WaitForStderr(const std::string& text, int timeoutMs) {
    return WaitFor(fStderr, text, timeoutMs);
  }
  // Waits for the process to end by itself; false after `timeoutMs`.
  bool WaitForExit(int timeoutMs);
  // Sends StopSignal() and waits for the end (SIGKILL after `timeoutMs`).
  bool Terminate(int timeoutMs = 5000);
  // Sends SIGKILL, as a crash or a power cut would end it, and reaps it.
  void Kill();

  bool Running() const { return fPid > 0 && !fExited; }
  pid_t Pid() const { return fPid; }
  // Valid once the process has ended: its exit status, or -signal.
  int ExitStatus() const { return fStatus; }
  const std::string& Stdout() const { return fStdout; }
  const std::string& Stderr() const { return fStderr; }

 private:
  bool WaitFor(const std::string& stream, const std::string& text, int timeoutMs);
  void Drain(int timeoutMs);
  bool Reap(bool block);

  long long fFileSizeLimit = -1;
  uid_t fUser = static_cast<uid_t>(-1);
  std::filesystem::path fStdoutFile;
  std::filesystem::path fStderrFile;
  std::vector<std::pair<std::string, std::optional<std::string>>> fEnvironment;
  std::string fProgram;
  pid_t fPid = -1;
  bool fExited = false;
  int fStatus = 0;
  int fOut = -1;
  int fErr = -1;
  std::string fStdout;
  std::string fStderr;
};

}  // namespace vorelan::e2e
