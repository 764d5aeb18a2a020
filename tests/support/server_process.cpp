/*
 * Runs the server as a child process, collects its output and ends it. Start forks with stdout and
 * stderr on pipes or files, Drain moves what has arrived into fStdout and fStderr, and Reap
 * collects the exit status once. The waits alternate Reap and Drain until a text appears, the
 * process ends or the deadline passes. No thread reads in the background, so the captured output
 * grows only during these calls.
 */
#include "tests/support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace vorelan::e2e {

namespace fs = std::filesystem;
using testing::WriteWholeFile;
using Clock = std::chrono::steady_clock;

std::string ServerPath() { return std::string(VORELAN_BUILD_DIR) + "/vorelan-server"; }

// The server is run by another program (Wine), not as the native server.
static bool RunThroughACommand() {
  const char* command = std::getenv("VORELAN_SERVER_COMMAND");
  return command != nullptr && *command != '\0';
}

std::vector<std::string> ServerCommand() {
  if (!RunThroughACommand()) return {ServerPath()};
  const char* command = std::getenv("VORELAN_SERVER_COMMAND");
  std::vector<std::string> words;
  std::istringstream in(command);
  // Splits on white space alone: a quoted argument with a space in it would become two words.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

int StopSignal() {
  const char* name = std::getenv("VORELAN_SERVER_STOP_SIGNAL");
  return name != nullptr && std::string(name) == "INT" ? SIGINT : SIGTERM;
}

std::string LocalToday(const char* AFormat) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, AFormat, &local);
  return text;
}

uint16_t FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the system choose, and getsockname reads the choice back. The socket is closed
  // before returning, so the port is free for the server but not reserved; 0 is returned on
  // failure.
  addr.sin_port = 0;
  uint16_t port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port = ntohs(addr.sin_port);
  }
  if (fd >= 0) close(fd);
  return port;
}

void WriteServerData(const fs::path& dir, uint16_t port, const std::string& catalogue,
                     const std::string& moreSettings) {
  fs::create_directories(dir / "Data");
  WriteWholeFile(dir / "Data/Parametres.ini",
                 "[general]\r\nArticlesServerPort=" + std::to_string(port) + "\r\n" + moreSettings);
  if (!catalogue.empty()) WriteWholeFile(dir / "Data/Articles.xml", catalogue);
}

TServerProcess::~TServerProcess() {
  if (Running()) Terminate(3000);
  if (fOut >= 0) close(fOut);
  if (fErr >= 0) close(fErr);
}

bool TServerProcess::Start(const fs::path& dir, const std::vector<std::string>& args) {
  if (Running()) return false;
  // A start after an earlier run begins with none of that run's output: a
  // wait for a text must see this run say it.
  if (fOut >= 0) close(fOut);
  if (fErr >= 0) close(fErr);
  fOut = fErr = -1;
  fStdout.clear();
  fStderr.clear();
  fStatus = 0;
  int out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the server: dup2 does not copy the flag, so only the
  // duplicates on stdout and stderr survive execv.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0) return false;
  std::vector<std::string> argvText =
      fProgram.empty() ? ServerCommand() : std::vector<std::string>{fProgram};
  const std::string program = argvText.front();
  argvText.insert(argvText.end(), args.begin(), args.end());
  // These pointers lead into the strings of argvText, which must not change from here to execv.
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Opened before the fork: the child only duplicates them.
  const int outFile =
      fStdoutFile.empty() ? -1 : open(fStdoutFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int errFile =
      fStderrFile.empty() ? -1 : open(fStderrFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(outFile >= 0 ? outFile : out[1], STDOUT_FILENO);
    dup2(errFile >= 0 ? errFile : err[1], STDERR_FILENO);
    for (const auto& [name, value] : fEnvironment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // A failed step in the child shows only as an exit status, since Start has returned true by
    // then: 126 for the directory, 125 for the size limit, 124 for the user, 127 for execv.
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (fFileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(fFileSizeLimit), static_cast<rlim_t>(fFileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      // Kept ignored through execv, for a server that cannot ignore it.
      if (RunThroughACommand()) signal(SIGXFSZ, SIG_IGN);
    }
    if (fUser != static_cast<uid_t>(-1)) {
      // The groups go first: once setuid has given up root, the process may no longer change them.
      if (setgroups(0, nullptr) != 0 || setgid(fUser) != 0 || setuid(fUser) != 0) _exit(124);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (outFile >= 0) close(outFile);
  if (errFile >= 0) close(errFile);
  // While the parent held a write end, the pipe would never report its end, even after the server
  // had gone.
  close(out[1]);
  close(err[1]);
  fOut = out[0];
  fErr = err[0];
  // Non-blocking, so that the read loop in Drain stops when the pipe is empty instead of hanging.
  fcntl(fOut, F_SETFL, O_NONBLOCK);
  fcntl(fErr, F_SETFL, O_NONBLOCK);
  fPid = pid;
  fExited = false;
  return true;
}

void TServerProcess::Drain(int timeoutMs) {
  pollfd fds[2] = {{fOut, POLLIN, 0}, {fErr, POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  // Output going to files is read from them (what was written so far).
  if (!fStdoutFile.empty()) fStdout = testing::ReadWholeFile(fStdoutFile);
  if (!fStderrFile.empty()) fStderr = testing::ReadWholeFile(fStderrFile);
  if (ready <= 0) return;
  char buffer[4096];
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
    ssize_t n;
    while ((n = read(fds[i].fd, buffer, sizeof buffer)) > 0) {
      (i == 0 ? fStdout : fStderr).append(buffer, static_cast<size_t>(n));
    }
  }
}

bool TServerProcess::Reap(bool block) {
  // A process can be waited for only once, so later calls answer from fExited.
  if (fPid <= 0 || fExited) return fExited;
  int status = 0;
  const pid_t done = waitpid(fPid, &status, block ? 0 : WNOHANG);
  if (done != fPid) return false;
  fExited = true;
  // An exit with status 3 gives 3; an end by SIGKILL gives -9.
  fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  // Takes in what the server wrote just before it ended, which is still in the pipes.
  Drain(0);
  return true;
}

bool TServerProcess::WaitFor(const std::string& stream, const std::string& text, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // What the program wrote so far is taken in first, even when the text is
  // already there: a caller may wait for a text only to bring the output up
  // to date.
  Drain(0);
  while (stream.find(text) == std::string::npos) {
    // The text is searched for once more because Reap may just have drained the last output.
    if (Reap(false) || Clock::now() >= deadline) return stream.find(text) != std::string::npos;
    Drain(20);
  }
  return true;
}

bool TServerProcess::WaitForExit(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Reap(false)) {
    if (Clock::now() >= deadline) return false;
    // Reading while waiting also keeps the pipes from filling up, which would block the server in
    // a write and keep it from ending.
    Drain(20);
  }
  return true;
}

bool TServerProcess::Terminate(int timeoutMs) {
  if (!Running()) return fExited;
  kill(fPid, StopSignal());
  if (WaitForExit(timeoutMs)) return true;
  // Too slow to stop: it is killed, and the result is false though the process has ended.
  kill(fPid, SIGKILL);
  Reap(true);
  return false;
}

void TServerProcess::Kill() {
  if (!Running()) return;
  kill(fPid, SIGKILL);
  // The blocking wait leaves no zombie and makes Running() false on return.
  Reap(true);
}

}  // namespace vorelan::e2e
