#include "tests/support/message_capture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "log/ltrace_unit.h"

namespace vorelan::testing {

MessageCapture::MessageCapture() {
  fTraceFile = (std::filesystem::temp_directory_path() /
                ("vorelan-trace-" + std::to_string(::getpid()) + ".txt"))
                   .string();
  M->SetTraceMemo(&fTrace);
  M->SetTraceFileName(fTraceFile);
  M->SetErrorBoxHook([this](const std::string& text) { fErrors.push_back(text); });
}

MessageCapture::~MessageCapture() {
  M->SetTraceMemo(nullptr);
  M->SetErrorBoxHook(nullptr);
  M->SetTraceFileName(CONST_TRACE_FILENAME);
  std::error_code ec;
  std::filesystem::remove(fTraceFile, ec);
}

std::vector<std::string> MessageCapture::Warnings() const {
  std::vector<std::string> warnings;
  for (int i = 0; i + 1 < fTrace.Count(); ++i) {
    if (fTrace.Line(i) == "---Warning---") warnings.push_back(fTrace.Line(i + 1));
  }
  return warnings;
}

void MessageCapture::Clear() {
  fTrace.Clear();
  fErrors.clear();
}

}  // namespace vorelan::testing
