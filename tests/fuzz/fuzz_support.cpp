/*
 * Keeps the trace, the log and the scratch folder in function-local statics, so each is built on
 * first use and then shared by all inputs of a run. The error count and the trace grow until Clear
 * empties both. The text helpers copy nothing: their views point into the caller's bytes, which
 * must outlive them. A failed write or scratch folder ends the run through Fail, while a file that
 * cannot be opened reads as empty.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "log/ltrace_unit.h"
#include "platform/memo.h"

namespace vorelan::fuzz {

namespace fs = std::filesystem;

void Fail(const char* File, int Line, const std::string& What) {
  std::fprintf(stderr, "\n%s:%d: %s\n", File, Line, What.c_str());
  std::fflush(stderr);
  std::abort();
}

namespace {
TMemo& Trace() {
  static TMemo trace;
  return trace;
}
}  // namespace

TQuietLog::TQuietLog() {
  M->SetTraceMemo(&Trace());
  M->SetTraceFileName("/dev/null");
  M->SetErrorBoxHook([this](const std::string&) { ++fErrors; });
}

TQuietLog& TQuietLog::Get() {
  static TQuietLog log;
  return log;
}

std::vector<std::string> TQuietLog::Warnings() const {
  std::vector<std::string> warnings;
  const TMemo& trace = Trace();
  for (int i = 0; i + 1 < trace.Count(); ++i) {
    // The text is the line after its marker, so the loop stops one line early and a marker on the
    // last line yields nothing.
    if (trace.Line(i) == "---Warning---") warnings.push_back(trace.Line(i + 1));
  }
  return warnings;
}

void TQuietLog::Clear() {
  Trace().Clear();
  fErrors = 0;
}

const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "vorelan-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      Fail(__FILE__, __LINE__, "cannot make a scratch folder under " + base.string());
    }
    // Static because atexit takes a plain function, so the lambda can capture nothing.
    static const std::string made = pattern;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(made, ignored);
    });
    return pattern;
  }();
  return dir;
}

void WriteFile(const std::string& Path, std::string_view Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!out) Fail(__FILE__, __LINE__, "cannot write " + Path);
}

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return "";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string_view AsText(const uint8_t* Data, size_t Size) {
  return Size == 0 ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(Data), Size);
}

std::vector<std::string_view> SplitLines(std::string_view Text) {
  std::vector<std::string_view> lines;
  while (!Text.empty()) {
    const size_t end = Text.find('\n');
    lines.push_back(Text.substr(0, end));
    if (end == std::string_view::npos) break;
    Text.remove_prefix(end + 1);
  }
  return lines;
}

std::pair<std::string_view, std::string_view> SplitAtMarker(std::string_view Text) {
  // A marker on the first line has no line end before it, so the search below would miss it.
  if (Text.substr(0, 3) == "%%\n") return {std::string_view(), Text.substr(3)};
  const size_t at = Text.find("\n%%\n");
  if (at == std::string_view::npos) return {Text, std::string_view()};
  // The line end before the marker stays with the first part: "a\n%%\nb" gives "a\n" and "b".
  return {Text.substr(0, at + 1), Text.substr(at + 4)};
}

long long LeadingNumber(std::string_view Text, long long Max, long long Default) {
  if (Text.empty() || Text[0] < '0' || Text[0] > '9') return Default;
  long long value = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Tested after each digit, so a long run of digits stops before it can overflow, provided ten
    // times Max fits: with Max 50, "123" goes 1, 12, then answers 50.
    if (value >= Max) return Max;
  }
  return value;
}

}  // namespace vorelan::fuzz
