// Captures what the message log reports during one test: the trace lines go
// to a memo, ./trace.txt to a temporary file, and each error text is kept
// instead of being shown. Restores the log when destroyed.
#pragma once

#include <string>
#include <vector>

#include "platform/memo.h"

namespace vorelan::testing {

class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  // The error texts, in order.
  const std::vector<std::string>& Errors() const { return fErrors; }
  // The joined texts of the warnings (the line after each "---Warning---").
  std::vector<std::string> Warnings() const;
  // Every trace line.
  const TMemo& Trace() const { return fTrace; }
  void Clear();

 private:
  TMemo fTrace;
  std::string fTraceFile;
  std::vector<std::string> fErrors;
};

}  // namespace vorelan::testing
