/*
 * Points the message log at its own memo, trace file and error list for the object's lifetime,
 * then detaches them. Warnings are picked out of the memo by their marker line.
 */
#include "tests/support/message_capture.h"

#include "log/ltrace_unit.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {

MessageCapture::MessageCapture(const std::string& TraceFile) {
  std::string traceFile = TraceFile;
  if (traceFile.empty()) {
    fDir = std::make_unique<TTempDir>();
    traceFile = (*fDir / "trace.txt").string();
  }
  M->SetTraceMemo(&fTrace);
  M->SetTraceFileName(traceFile);
  M->SetErrorBoxHook([this](const std::string& text) { fErrors.push_back(text); });
}

MessageCapture::~MessageCapture() {
  M->SetTraceMemo(nullptr);
  M->SetErrorBoxHook(nullptr);
  M->SetTraceFileName(CONST_TRACE_FILENAME);
}

std::vector<std::string> MessageCapture::Warnings() const {
  std::vector<std::string> warnings;
  // Stops one line short of the end, so a marker with no text after it yet is skipped.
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
