#include "log/ltrace_unit.h"

#include <algorithm>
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
  SaveNewLines();
}

void TMessenger::DoError(const std::string& text) {
  if (fTraceMemo) {
    AddLine("");
    AddLine("----------ERROR----------");
    AddLine(text);
  }
  SaveNewLines();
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

void TMessenger::Notice(TStderrPriority APriority, const std::string& AText) {
  PrintOnStderr(APriority, AText);
  if (fTraceMemo) {
    AddLine(AText);
    SaveNewLines();
  } else if (fPendingNotices.size() < CONST_MAX_PENDING_NOTICES) {
    fPendingNotices.push_back(AText);
  }
}

void TMessenger::SetTraceMemo(TMemo* memo) {
  if (memo == fTraceMemo) return;
  // An empty trace that never wrote the file leaves it alone.
  if (fTraceMemo && !FileIsExact() && (fFileKnown || fTraceMemo->Count() > 0)) Rewrite();
  fTraceMemo = memo;
  fFileKnown = false;
  if (fTraceMemo && !fPendingNotices.empty()) {
    for (const std::string& line : fPendingNotices) AddLine(line);
    fPendingNotices.clear();
    Save();
  }
}

void TMessenger::SetTraceFileName(const std::string& name) {
  fTraceFileName = name;
  fFileKnown = false;
}

void TMessenger::Save() {
  if (fTraceMemo) Rewrite();
}

bool TMessenger::FileIsExact() const {
  const unsigned long long first = fTraceMemo->FirstLineNumber();
  return fFileKnown && fFileFirstLine == first &&
         fFileEndLine == first + static_cast<unsigned long long>(fTraceMemo->Count());
}

void TMessenger::SaveNewLines() {
  if (!fTraceMemo) return;
  if (!fFileKnown) return Rewrite();
  // Nothing has left the front since the file was written: it only misses
  // the newest lines.
  if (fFileFirstLine == fTraceMemo->FirstLineNumber()) return Append();
  // A cleared trace is small and rewritten at once; a full one at most every
  // few seconds.
  if (fTraceMemo->Count() < CONST_TRACE_MAX_LINES ||
      fClock() - fLastRewrite >= CONST_TRACE_REWRITE_INTERVAL) {
    return Rewrite();
  }
  Append();
}

// A trace that cannot be written is not reported: the log cannot report on
// itself. The next save then starts again with a whole rewrite.
void TMessenger::Rewrite() {
  std::ofstream out(fTraceFileName, std::ios::binary | std::ios::trunc);
  if (out) out << fTraceMemo->Text("\r\n");
  out.close();
  fFileKnown = static_cast<bool>(out);
  fFileFirstLine = fTraceMemo->FirstLineNumber();
  fFileEndLine = fFileFirstLine + static_cast<unsigned long long>(fTraceMemo->Count());
  fLastRewrite = fClock();
}

void TMessenger::Append() {
  const unsigned long long first = fTraceMemo->FirstLineNumber();
  // Lines that left the trace before they were ever written stay unwritten.
  const unsigned long long from = std::max(fFileEndLine, first);
  const std::string text = fTraceMemo->TextFrom(static_cast<int>(from - first), "\r\n");
  if (!text.empty()) {
    std::ofstream out(fTraceFileName, std::ios::binary | std::ios::app);
    if (out) out << text;
    out.close();
    if (!out) {
      fFileKnown = false;
      return;
    }
  }
  fFileEndLine = first + static_cast<unsigned long long>(fTraceMemo->Count());
}

void TMessenger::Refresh() {
  if (fTraceMemo) fTraceMemo->Repaint();
}

}  // namespace vorelan
