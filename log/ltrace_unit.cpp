#include "log/ltrace_unit.h"

#include <cstdio>
#include <fstream>

namespace vorelan {

namespace {
TMessenger gMessenger;
}

TMessenger* const M = &gMessenger;

std::string TMessenger::Join(const std::vector<TMessValue>& values) {
  std::string joined;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string& text = values[i].Text();
    if (i == 0) {
      joined = text;
    } else if (!text.empty()) {
      joined += ' ';
      joined += text;
    }
  }
  return joined;
}

void TMessenger::AddLine(const std::string& text) {
  fTraceMemo->Add(text);
  while (fTraceMemo->Count() > CONST_TRACE_MAX_LINES) fTraceMemo->DeleteFirst();
}

void TMessenger::DoMess(const std::string& text) {
  if (fTraceMemo) AddLine(text);
}

void TMessenger::DoWarning(const std::string& text) {
  if (fTraceMemo) {
    AddLine("---Warning---");
    AddLine(text);
  }
  Save();
}

void TMessenger::DoError(const std::string& text) {
  if (fTraceMemo) {
    AddLine("");
    AddLine("----------ERROR----------");
    AddLine(text);
  }
  Save();
  if (fErrorBox) {
    fErrorBox(text);
  } else {
    PrintOnStderr(TStderrPriority::Error, "ERROR: " + text);
  }
}

void TMessenger::PrintOnStderr(TStderrPriority APriority, std::string_view AText) {
  // A text from the network may hold a NUL; stderr's readers take text lines,
  // so the text ends there.
  AText = AText.substr(0, AText.find('\0'));
  std::string out;
  if (fStderrPrefixes) {
    const std::string prefix = "<" + std::to_string(static_cast<int>(APriority)) + ">";
    size_t begin = 0;
    for (;;) {
      const size_t end = AText.find('\n', begin);
      out += prefix;
      out += AText.substr(begin, end == std::string_view::npos ? end : end - begin);
      out += '\n';
      if (end == std::string_view::npos) break;
      begin = end + 1;
    }
  } else {
    out.assign(AText);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

void TMessenger::Save() {
  if (!fTraceMemo) return;
  // A trace that cannot be written is not reported: the log cannot report on itself.
  std::ofstream out(fTraceFileName, std::ios::binary | std::ios::trunc);
  if (out) out << fTraceMemo->Text("\r\n");
}

void TMessenger::Refresh() {
  if (fTraceMemo) fTraceMemo->Repaint();
}

}  // namespace vorelan
