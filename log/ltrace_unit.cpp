#include "log/ltrace_unit.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/os/atomic_file.h"
#include "platform/os/file_replacement.h"

namespace vorelan {

namespace {
TMessenger gMessenger;
}

TMessenger* const M = &gMessenger;

namespace {
// What ends a folder in a file name: Windows takes both slashes.
#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif
}  // namespace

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

void TMessenger::SetFileSystem(TFileSystem& files) {
  fFiles = &files;
  fFileKnown = false;
}

std::string TMessenger::RemoveAbandonedTemporaries() {
  const std::string folder = FolderOf(fTraceFileName);
  const std::string target = fTraceFileName.substr(fTraceFileName.find_last_of(kSeparators) + 1);
  std::vector<std::string> names;
  std::string reason;
  if (!fFiles->ListFolder(folder, names, reason)) return "";
  std::string removed;
  std::string kept;
  for (const std::string& name : names) {
    if (!IsTemporaryNameFor(name, target)) continue;
    const std::string path = fTraceFileName.substr(0, fTraceFileName.size() - target.size()) + name;
    if (fFiles->Remove(path, reason)) {
      removed += (removed.empty() ? "" : " ") + path;
    } else {
      kept += (kept.empty() ? "" : " ") + path + " (" + reason + ")";
    }
  }
  if (removed.empty() && kept.empty()) return "";
  std::string line =
      "Vorelan_Server.StartUp : fichiers temporaires de la trace abandonnés par un "
      "arrêt brutal";
  if (!removed.empty()) line += ", supprimés : " + removed;
  if (!kept.empty()) line += ", impossibles à supprimer : " + kept;
  return line;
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
// itself. The next save then starts again with a whole rewrite; so it does
// when a reader holds the file open where the system then refuses its
// replacement (Windows), the old file staying whole meanwhile. A new file
// gets the permissions any new file gets, as it did when written in place.
// A name that leads to something else than a plain file (a device such as
// /dev/null, a pipe) is written to and never replaced: a rename over it would
// put a file in the device's place.
void TMessenger::Rewrite() {
  std::string ignored;
  TFileIdentity identity;
  if (fFiles->IdentityOf(fTraceFileName, identity) && !identity.Regular) {
    const std::unique_ptr<TFile> file = fFiles->OpenForWriting(fTraceFileName, ignored);
    fFileKnown = file != nullptr && file->Append(fTraceMemo->Text("\r\n"), ignored);
  } else {
    TFileReplacement replacement(*fFiles);
    fFileKnown =
        replacement.Begin(fTraceFileName, ignored, {.Like = "", .AsNewFileWhenAbsent = true}) &&
        replacement.File().Append(fTraceMemo->Text("\r\n"), ignored) &&
        replacement.CommitUnsynced(ignored);
  }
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
    std::string ignored;
    const std::unique_ptr<TFile> file = fFiles->OpenForWriting(fTraceFileName, ignored);
    if (file == nullptr || !file->Append(text, ignored)) {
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
