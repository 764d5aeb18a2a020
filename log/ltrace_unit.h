// The message log: plain messages, warnings and errors reported by every module.
//
// Lines go to the trace memo (the trace window's text) once it exists; the
// memo is copied whole to ./trace.txt after each warning and error; an error
// is also handed to the message-box hook, which waits for the operator with
// windows and prints on stderr headless.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memo.h"

namespace vorelan {

inline constexpr const char* CONST_TRACE_FILENAME = "./trace.txt";
// The trace keeps at most this many lines, dropping the oldest: a flood of bad
// datagrams from the network must not grow memory, nor the trace file that is
// rewritten after each warning and error, without bound.
inline constexpr int CONST_TRACE_MAX_LINES = 20000;

// One value of a report: a text, or an integer written in decimal.
class TMessValue {
 public:
  TMessValue(const std::string& text) : fText(text) {}
  TMessValue(std::string_view text) : fText(text) {}
  TMessValue(const char* text) : fText(text ? text : "") {}
  template <std::integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) TMessValue(T value)
      : fText(std::to_string(value)) {}
  const std::string& Text() const { return fText; }

 private:
  std::string fText;
};

class TMessenger {
 public:
  // Adds the joined values as one trace line.
  template <class... Values>
  void Mess(const Values&... values) {
    static_assert(sizeof...(Values) >= 1 && sizeof...(Values) <= 9, "one to nine values");
    DoMess(Join({TMessValue(values)...}));
  }
  // Adds "---Warning---" and the joined values, then saves the trace file.
  template <class... Values>
  void Warning(const Values&... values) {
    static_assert(sizeof...(Values) >= 1 && sizeof...(Values) <= 9, "one to nine values");
    DoWarning(Join({TMessValue(values)...}));
  }
  // Adds an empty line, "----------ERROR----------" and the joined values,
  // saves the trace file, then shows the text through the message-box hook.
  template <class... Values>
  void Error(const Values&... values) {
    static_assert(sizeof...(Values) >= 1 && sizeof...(Values) <= 9, "one to nine values");
    DoError(Join({TMessValue(values)...}));
  }

  // Writes the whole trace to ./trace.txt (CR LF line ends). Nothing is
  // written while there is no trace memo.
  void Save();
  // Repaints the trace memo at once (during long operations).
  void Refresh();

  // The first value's text, then each further non-empty text after one space.
  static std::string Join(const std::vector<TMessValue>& values);

  // The trace window's memo; nullptr while the trace window does not exist,
  // and then nothing is recorded.
  void SetTraceMemo(TMemo* memo) { fTraceMemo = memo; }
  TMemo* TraceMemo() const { return fTraceMemo; }
  // Where ./trace.txt goes (tests point it elsewhere).
  void SetTraceFileName(const std::string& name) { fTraceFileName = name; }
  // Shows an error to the operator and returns once it is acknowledged.
  // Without a hook, errors are printed on stderr.
  using TErrorBoxHook = std::function<void(const std::string&)>;
  void SetErrorBoxHook(TErrorBoxHook hook) { fErrorBox = std::move(hook); }

  // The level of a line printed on stderr, as the system log numbers it.
  enum class TStderrPriority { Error = 3, Warning = 4, Info = 6 };
  // When on, each line printed on stderr starts with its level as "<3>",
  // "<4>" or "<6>": a system log that reads stderr (the journal) then files
  // the line at that level. Off, the lines are printed as they are.
  void SetStderrPriorityPrefixes(bool on) { fStderrPrefixes = on; }
  bool StderrPriorityPrefixes() const { return fStderrPrefixes; }
  // Prints AText and a newline on stderr at once; with prefixes on, every
  // line of AText carries APriority's prefix.
  void PrintOnStderr(TStderrPriority APriority, std::string_view AText);

 private:
  void DoMess(const std::string& text);
  void DoWarning(const std::string& text);
  void DoError(const std::string& text);
  void AddLine(const std::string& text);

  TMemo* fTraceMemo = nullptr;
  std::string fTraceFileName = CONST_TRACE_FILENAME;
  TErrorBoxHook fErrorBox;
  bool fStderrPrefixes = false;
};

// The process-wide message log, created before anything else runs.
extern TMessenger* const M;

}  // namespace vorelan
