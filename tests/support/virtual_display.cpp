/*
 * Runs a private Xvfb as a child process and drives it through xdotool commands. The constructor
 * tries display numbers 90 to 109 and keeps the process id and name of the first server that comes
 * up; that id is what Ready() tests and what the destructor stops. Window searches and clicks both
 * become shell command lines carrying that display's name, so they are meant for a display that is
 * ready.
 */
#include "tests/support/virtual_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

namespace vorelan::testing {

namespace {

using Clock = std::chrono::steady_clock;

bool OnPath(const char* Program) {
  const std::string command = std::string("command -v ") + Program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

TVirtualDisplay::TVirtualDisplay() {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) return;
  for (int number = 90; number < 110 && fPid < 0; ++number) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    // A socket or lock file marks the number as taken, even one left behind by a dead server.
    if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
    const std::string name = ":" + std::to_string(number);
    const pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      // -noreset: by default Xvfb resets whenever its last client leaves (a
      // server that stopped, each xdotool call), and a program connecting
      // during the reset is refused.
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      // Reached only when execlp fails. _exit skips the exit handlers and stdio buffers that the
      // child copied from the test program at fork.
      _exit(127);
    }
    // Ready once its socket is there; a display taken meanwhile ends it.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && !std::filesystem::exists(socket)) {
      // Xvfb ended early, so waiting out the ten seconds would be pointless; the loop then goes on
      // to the next number.
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (std::filesystem::exists(socket) && kill(pid, 0) == 0) {
      fPid = pid;
      fName = name;
    } else {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
}

TVirtualDisplay::~TVirtualDisplay() {
  if (fPid <= 0) return;
  kill(fPid, SIGTERM);
  // Waiting after the signal collects the child, so no zombie stays behind.
  waitpid(fPid, nullptr, 0);
}

std::string TVirtualDisplay::XdoTool(const std::string& Args) const {
  const std::string command = "DISPLAY=" + fName + " xdotool " + Args + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "";
  std::string out;
  std::array<char, 256> buffer;
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) out += buffer.data();
  return out;
}

std::string TVirtualDisplay::FindWindow(const std::string& Title, int TimeoutMs) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    std::string ids = XdoTool("search --name '^" + Title + "$'");
    // xdotool prints one id per line, so "123\n456\n" gives "123".
    if (!ids.empty()) return ids.substr(0, ids.find('\n'));
    // Tested after a search, so a TimeoutMs of 0 still looks once.
    if (Clock::now() >= deadline) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void TVirtualDisplay::Click(const std::string& WindowId, int X, int Y) const {
  XdoTool("mousemove --window " + WindowId + " " + std::to_string(X) + " " + std::to_string(Y) +
          " click 1");
}

}  // namespace vorelan::testing
