// What the fuzz targets share: a check that ends the run with a message when
// an invariant breaks (libFuzzer then keeps the input as a crash), a quiet
// message log, a scratch folder for the readers that take a file name, and
// the input cut into lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vorelan::fuzz {

// Prints where and what, then aborts.
[[noreturn]] void Fail(const char* File, int Line, const std::string& What);

template <class... Parts>
std::string Describe(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

// FUZZ_CHECK(condition, what...): the invariant must hold for every input.
#define FUZZ_CHECK(cond, ...)                                                        \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      ::vorelan::fuzz::Fail(                                                         \
          __FILE__, __LINE__,                                                        \
          "invariant broken: " #cond "\n" + ::vorelan::fuzz::Describe(__VA_ARGS__)); \
    }                                                                                \
  } while (0)

// The message log while fuzzing: errors are counted instead of being printed
// (bad input is expected to be reported), warnings are kept as trace lines,
// and the trace file goes nowhere.
class TQuietLog {
 public:
  // Installs itself as the log's error hook and trace on first use.
  static TQuietLog& Get();
  int Errors() const { return fErrors; }
  // The joined texts of the warnings since the last Clear.
  std::vector<std::string> Warnings() const;
  // Forgets the errors and the trace so far; call at the start of each input.
  void Clear();

 private:
  TQuietLog();
  int fErrors = 0;
};

// A folder of this process's own, made on first use under /dev/shm when it
// exists (the store syncs every save: on a memory file system that costs
// nothing) and removed at exit.
const std::string& ScratchDir();
void WriteFile(const std::string& Path, std::string_view Bytes);
// The whole file; "" when it cannot be read.
std::string ReadFile(const std::string& Path);

// The input as text, and cut at each "\n" (a last line without "\n" counts).
std::string_view AsText(const uint8_t* Data, size_t Size);
std::vector<std::string_view> SplitLines(std::string_view Text);
// The text before the first separator line "%%" and the text after it; all
// of Text and "" when there is no such line.
std::pair<std::string_view, std::string_view> SplitAtMarker(std::string_view Text);

// A decimal number at the start of Text (leading digits only, saturating at
// Max); Default when Text does not start with a digit.
long long LeadingNumber(std::string_view Text, long long Max, long long Default = 0);

}  // namespace vorelan::fuzz
