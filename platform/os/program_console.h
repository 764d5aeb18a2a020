// The console of a program built for the windowed subsystem
// (vorelan-server.exe on Windows), which the system starts without one:
// where its console uses print, and what stops its server without windows.
// Windows only: a POSIX program always has its standard streams.
#pragma once

#include <string>

namespace vorelan {

// Makes stdout and stderr lead somewhere: kept where they lead already (a
// redirection, a pipe, Wine's terminal), else to the console of the program
// that started this one (a command prompt), shared from then on. False when
// there is none (a start from Explorer or a shortcut).
bool ConnectOutputToConsole();

// A console for a server without windows, so that Ctrl+C and closing the
// console stop it (stop_requests.h): the starting program's, else one of its
// own. stdout and stderr that led somewhere already stay there; the others
// go to the console. False with Reason.
bool ConnectServerConsole(std::string& Reason);

// What the program prints on stdout and stderr from Begin to End, for a
// program that has nowhere to print it (and shows it in a box instead).
class TOutputCapture {
 public:
  TOutputCapture() = default;
  ~TOutputCapture();
  TOutputCapture(const TOutputCapture&) = delete;
  TOutputCapture& operator=(const TOutputCapture&) = delete;

  // False with Reason, the streams left as they were.
  bool Begin(std::string& Reason);
  // The streams back as they were; answers what was printed meanwhile.
  std::string End();

 private:
  void* fFile = nullptr;  // the temporary file, gone once closed
  int fSavedStdout = -1;
  int fSavedStderr = -1;
};

}  // namespace vorelan
