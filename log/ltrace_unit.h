// The message log: plain messages, warnings and errors reported by every module.
//
// Lines go to the trace memo (the trace window's text) once it exists;
// ./trace.txt is brought up to date with the memo after each warning and
// error; an error is also handed to the message-box hook, which waits for the
// operator with windows and prints on stderr headless.
//
// The file is written through the file system seam: new lines are appended,
// and a whole rewrite goes to a temporary beside it that is renamed over it,
// so that a reader or a crash never finds it cut short. Neither is synced:
// the loop never waits for the disk, and the trace needs no durability.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memo.h"
#include "platform/os/file_system.h"

namespace vorelan {

inline constexpr const char* CONST_TRACE_FILENAME = "./trace.txt";
// The trace keeps at most this many lines, dropping the oldest: a flood of bad
// datagrams from the network must not grow memory, nor the trace file,
// without bound.
inline constexpr int CONST_TRACE_MAX_LINES = 20000;
// A full trace that keeps dropping its oldest lines would need the whole file
// (about 1 MB) rewritten at each report: it is rewritten at most this often,
// and new lines are appended in between.
inline constexpr std::chrono::seconds CONST_TRACE_REWRITE_INTERVAL{5};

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
  // Adds "---Warning---" and the joined values, then brings the trace file
  // up to date.
  template <class... Values>
  void Warning(const Values&... values) {
    static_assert(sizeof...(Values) >= 1 && sizeof...(Values) <= 9, "one to nine values");
    DoWarning(Join({TMessValue(values)...}));
  }
  // Adds an empty line, "----------ERROR----------" and the joined values,
  // brings the trace file up to date, then shows the text through the
  // message-box hook.
  template <class... Values>
  void Error(const Values&... values) {
    static_assert(sizeof...(Values) >= 1 && sizeof...(Values) <= 9, "one to nine values");
    DoError(Join({TMessValue(values)...}));
  }

  // Writes the whole trace to ./trace.txt (CR LF line ends), replacing it.
  // Nothing is written while there is no trace memo.
  void Save();
  // Brings ./trace.txt up to date at little cost: appends the lines added
  // since it was last written. When lines have left the front of the trace
  // (the "clear" button, the line cap) the file is rewritten whole instead,
  // at once for a trace below its cap, and at most every
  // CONST_TRACE_REWRITE_INTERVAL for a full one (the file meanwhile keeps
  // some older lines at its head, never fewer than the trace holds).
  void SaveNewLines();
  // Repaints the trace memo at once (during long operations).
  void Refresh();

  // The first value's text, then each further non-empty text after one space.
  static std::string Join(const std::vector<TMessValue>& values);

  // The trace window's memo; nullptr while the trace window does not exist,
  // and then nothing is recorded. Leaving a memo (the program ends, or the
  // trace moves) first leaves ./trace.txt holding exactly its text.
  void SetTraceMemo(TMemo* memo);
  TMemo* TraceMemo() const { return fTraceMemo; }
  // Where ./trace.txt goes (tests point it elsewhere).
  void SetTraceFileName(const std::string& name);
  // The file system the trace file is written through (the system's unless
  // told); it must outlive its use here.
  void SetFileSystem(TFileSystem& files);
  // Removes the temporaries of rewrites a crash cut short, left beside the
  // trace file ("trace.txt." and six letters or digits): only regular files
  // of exactly that name. The line for the trace naming what was removed
  // (and what could not be), or "" when there was nothing.
  std::string RemoveAbandonedTemporaries();
  // The clock that paces whole rewrites (tests set their own).
  using TClockFn = std::function<std::chrono::steady_clock::time_point()>;
  void SetClock(TClockFn clock) { fClock = std::move(clock); }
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

  // A line that the administrator (stderr, so the system journal) and the
  // operator (the trace) must both see, whenever it happens: printed on
  // stderr at once, and added to the trace and ./trace.txt. One that comes
  // before the trace exists (start-up) waits and is added as soon as it does;
  // at most CONST_MAX_PENDING_NOTICES wait, the newest are dropped past that.
  void Notice(TStderrPriority APriority, const std::string& AText);
  static constexpr size_t CONST_MAX_PENDING_NOTICES = 100;

 private:
  void DoMess(const std::string& text);
  void DoWarning(const std::string& text);
  void DoError(const std::string& text);
  void AddLine(const std::string& text);
  bool FileIsExact() const;
  void Rewrite();
  void Append();

  TMemo* fTraceMemo = nullptr;
  // Notices given before the trace existed, oldest first.
  std::vector<std::string> fPendingNotices;
  std::string fTraceFileName = CONST_TRACE_FILENAME;
  TFileSystem* fFiles = &SystemFileSystem();
  TErrorBoxHook fErrorBox;
  bool fStderrPrefixes = false;
  TClockFn fClock = [] { return std::chrono::steady_clock::now(); };

  // What ./trace.txt holds, in the memo's line numbers: lines
  // fFileFirstLine..fFileEndLine-1 as last written, when fFileKnown.
  bool fFileKnown = false;
  unsigned long long fFileFirstLine = 0;
  unsigned long long fFileEndLine = 0;
  std::chrono::steady_clock::time_point fLastRewrite{};
};

// The process-wide message log, created before anything else runs.
extern TMessenger* const M;

}  // namespace vorelan
