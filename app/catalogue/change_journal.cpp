// The journal of the changes: the line format, the day's file and the days
// kept.
#include "app/catalogue/change_journal.h"

#include <chrono>
#include <cstdio>

#include "log/ltrace_unit.h"
#include "platform/os/local_time.h"
#include "platform/os/whole_files.h"

namespace vorelan {

namespace {

// Turns each recorded change into one line of text and hands it to the sink, under the name of the
// day file it belongs to; it writes no file itself. The Record methods build the line from the
// stamp, the current source and the escaped fields, then pass it to Append. Append has the folder
// made on the first line of a day, which also sets off the removal of old day files. With zero
// days kept, recording and upkeep both return at once.
constexpr std::string_view kSuffix = ".log";
constexpr std::string_view kDateShape = "0000-00-00";

// "YYYY-MM-DD" as a day of the calendar; false when it names none.
bool DayOf(std::string_view ADate, std::chrono::sys_days& Day) {
  const auto number = [&](size_t At, size_t Size) {
    int value = 0;
    for (size_t i = At; i < At + Size; ++i) value = value * 10 + (ADate[i] - '0');
    return value;
  };
  const std::chrono::year_month_day date{std::chrono::year{number(0, 4)},
                                         std::chrono::month{static_cast<unsigned>(number(5, 2))},
                                         std::chrono::day{static_cast<unsigned>(number(8, 2))}};
  if (!date.ok()) return false;
  Day = date;
  return true;
}

// The zero padding matters: RemoveOldFiles compares this text with file names character by
// character.
std::string DateText(std::chrono::sys_days ADay) {
  const std::chrono::year_month_day date{ADay};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace

std::string JournalFileName(std::string_view ADate) {
  return std::string(ADate) + std::string(kSuffix);
}

bool IsJournalFileName(std::string_view AName) {
  // The exact length, 10 + 4 characters, keeps the indexing below within the name.
  if (AName.size() != kDateShape.size() + kSuffix.size() || !AName.ends_with(kSuffix)) {
    return false;
  }
  for (size_t i = 0; i < kDateShape.size(); ++i) {
    const bool digit = AName[i] >= '0' && AName[i] <= '9';
    // Only the shape is checked, so a month 99 passes here.
    if (kDateShape[i] == '-' ? AName[i] != '-' : !digit) return false;
  }
  return true;
}

std::string JournalField(std::string_view AText) {
  std::string field;
  field.reserve(AText.size());
  for (const char c : AText) {
    switch (c) {
      // The backslash is doubled so that a backslash followed by n in the text stays distinct from
      // an escaped line feed.
      case '\\': field += "\\\\"; break;
      case '\r': field += "\\r"; break;
      case '\n': field += "\\n"; break;
      default: field += c;
    }
  }
  return field;
}

std::string JournalLine(std::string_view AStamp, std::string_view ASource,
                        std::string_view AKeyword, std::initializer_list<std::string_view> Fields,
                        const std::vector<std::string>& MoreFields) {
  std::string line;
  line += AStamp;
  line += ';';
  line += JournalField(ASource);
  line += ';';
  line += JournalField(AKeyword);
  for (const std::string_view field : Fields) {
    line += ';';
    line += JournalField(field);
  }
  for (const std::string& field : MoreFields) {
    line += ';';
    line += JournalField(field);
  }
  line += "\r\n";
  return line;
}

// The previous source is moved out before the new one is put in, so nested scopes must end in the
// reverse order of their making.
TChangeJournal::TSourceScope::TSourceScope(TChangeJournal& AJournal, std::string ASource)
    : fJournal(AJournal), fPrevious(std::move(AJournal.fSource)) {
  fJournal.fSource = std::move(ASource);
}

TChangeJournal::TSourceScope::~TSourceScope() { fJournal.fSource = std::move(fPrevious); }

void TChangeJournal::Record(std::string_view AKeyword, std::string_view AMessage) {
  if (!Enabled()) return;
  Append(JournalLine(NowStamp(), fSource, AKeyword, {AMessage}));
}

void TChangeJournal::Record(std::string_view AKeyword, std::string_view AMessage,
                            const std::vector<std::string>& Before) {
  if (!Enabled()) return;
  Append(JournalLine(NowStamp(), fSource, AKeyword, {AMessage}, Before));
}

void TChangeJournal::RecordCorrection(std::string_view APath, std::string_view AOld,
                                      std::string_view ANew) {
  if (!Enabled()) return;
  Append(JournalLine(NowStamp(), fSource, CONST_CHANGE_CORRECTION, {APath, AOld, ANew}));
}

void TChangeJournal::RecordChange(std::string_view AName,
                                  std::initializer_list<std::string_view> Fields) {
  if (!Enabled()) return;
  Append(JournalLine(NowStamp(), fSource, AName, Fields));
}

// Names the server as the source even inside a TSourceScope.
void TChangeJournal::RecordByServer(std::string_view AName, std::string_view AMessage) {
  if (!Enabled()) return;
  Append(JournalLine(NowStamp(), CONST_SOURCE_SERVER, AName, {AMessage}));
}

// The text is formatted again only when the second changes. The reference returned is to the
// cached member, which a later call may overwrite.
const std::string& TChangeJournal::NowStamp() {
  const std::time_t second = std::chrono::system_clock::to_time_t(fClock.Now());
  if (second != fStampSecond) {
    const std::tm local = LocalTime(second);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    fStamp = text;
    fStampSecond = second;
  }
  return fStamp;
}

void TChangeJournal::Append(const std::string& ALine) {
  // Without a sink the line is dropped before any folder is made.
  if (!fSink) return;
  // The day of the line is the day of its stamp.
  const std::string date = NowStamp().substr(0, kDateShape.size());
  std::string reason;
  if (!FolderReady(date, reason)) {
    Failed(reason);
    return;
  }
  fSink(fDir + "/" + JournalFileName(date), ALine);
  // A line handed over rearms the error report for the next failure.
  fFailureSaid = false;
}

bool TChangeJournal::FolderReady(const std::string& ADate, std::string& Reason) {
  if (fFolderDate == ADate) return true;
  if (!fFiles->MakeFolderLike(fDir, FolderOf(fDir), Reason)) return false;
  // Set only after success, so a failed folder is tried again at the next line.
  fFolderDate = ADate;
  DailyUpkeep();
  return true;
}

void TChangeJournal::Failed(const std::string& Reason) {
  if (fFailureSaid) return;
  fFailureSaid = true;
  M->Error("TChangeJournal : journal des changements impossible a ecrire :", fDir, Reason);
}

void TChangeJournal::DailyUpkeep() {
  if (!Enabled()) return;
  const std::string today = LocalDate(fClock.Now());
  if (today == fUpkeptFor) return;
  // Marked before the removal runs, so the calls made each minute do not repeat it that day, even
  // if it failed.
  fUpkeptFor = today;
  RemoveOldFiles(today);
}

void TChangeJournal::RemoveOldFiles(const std::string& AToday) {
  std::chrono::sys_days today;
  if (!DayOf(AToday, today)) return;
  // The days kept count today: the oldest kept is Days - 1 days before it.
  // Dates in the names sort as the days do.
  const std::string oldestKept = DateText(today - std::chrono::days{fDays - 1});
  // A folder that cannot be read holds nothing to remove: the next day tries again.
  std::vector<std::string> names;
  std::string reason;
  if (!fFiles->ListFolder(fDir, names, reason)) return;
  for (const std::string& name : names) {
    // Other files are passed over, as are days later than today.
    if (!IsJournalFileName(name) || name.substr(0, kDateShape.size()) >= oldestKept) continue;
    const std::string old = fDir + "/" + name;
    // A file that cannot be removed is reported and the loop goes on to the next.
    if (!fFiles->Remove(old, reason)) {
      M->Warning("TChangeJournal : ancien journal non supprimé :", old, SystemWordsOf(reason));
    }
  }
}

}  // namespace vorelan
