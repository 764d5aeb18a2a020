// Captures what the message log reports while it lives: the trace lines go
// to a memo, the trace file to a file of its own (or the one given), and
// each error text is kept instead of being shown. Restores the log when
// destroyed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/memo.h"

namespace vorelan::testing {

class TTempDir;

class MessageCapture {
 public:
  // TraceFile: where warnings and errors write the trace ("./trace.txt" for
  // a test that reads it as the server writes it); by default a file in a
  // temporary directory of the capture's own.
  explicit MessageCapture(const std::string& TraceFile = "");
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  // The error texts, in order.
  const std::vector<std::string>& Errors() const { return fErrors; }
  // The joined texts of the warnings (the line after each "---Warning---").
  std::vector<std::string> Warnings() const;
  // Every trace line.
  const TMemo& Trace() const { return fTrace; }
  // Forgets the errors and the trace lines so far.
  void Clear();

 private:
  std::unique_ptr<TTempDir> fDir;
  TMemo fTrace;
  std::vector<std::string> fErrors;
};

}  // namespace vorelan::testing
