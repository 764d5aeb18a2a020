// The journal of changes read back: its lines parsed, the articles each one
// changes, and each change made again on a catalogue through the operation
// that made it first, the clock set to the line's time (so that the dates
// it writes come out as they were).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/article_catalogue.h"
#include "app/catalogue/vorelan_clock.h"

namespace vorelan {

// The keyword of the changes an undo makes (source "maintenance"):
// "...;undo;PATH;OLD;NEW" puts a value back, "...;undo;DELETE;CODE" removes
// an article the undone changes had created.
inline constexpr const char* CONST_CHANGE_UNDO = "undo";
inline constexpr const char* CONST_UNDO_DELETE = "DELETE";

// One line of a day's journal file.
struct TJournalEntry {
  std::string Stamp;
  std::string Source;
  std::string Keyword;
  // The fields after the keyword, as they were before the journal wrote
  // them ("\\", "\r" and "\n" read back).
  std::vector<std::string> Fields;
  // Where the line is, for the operator: "2027-01-04.log:12", and its text.
  std::string Place;
  std::string Text;
};

// False when ALine (without its end) is no journal line.
bool ParseJournalLine(std::string_view ALine, TJournalEntry& Entry);
// The instant of a "YYYY-MM-DD HH:MM:SS" stamp in local time; false when
// AStamp is no such stamp.
bool StampTime(const std::string& AStamp, TClock::TTimePoint& At);
// The request's message a request line holds: its fields without the
// article's fields as they were before, which UPDATEARTICLE and
// DELETEARTICLE lines end with.
std::string RequestMessage(const TJournalEntry& AEntry);
// The codes of the articles the line's change touches.
std::vector<std::string> ArticlesChangedBy(const TJournalEntry& AEntry);

// Makes each line's change again on ACatalogue, whose clock AClock is fixed
// at the line's time first (the system's local time conversion, which looks
// at its time zone each time, made once an hour).
class TJournalReplayer {
 public:
  TJournalReplayer(TArticleCatalogue& ACatalogue, TClock& AClock)
      : fCatalogue(ACatalogue), fClock(AClock) {}
  // False with Reason for a line whose change no operation makes.
  bool Replay(const TJournalEntry& AEntry, std::string& Reason);

 private:
  bool SetClockTo(const TJournalEntry& AEntry, std::string& Reason);
  // A change that is no request: a value written (a correction, an undo),
  // an article removed (an undo) or taken out of stock (an expiry).
  bool ReplayWrite(const TJournalEntry& AEntry, std::string& Reason);

  TArticleCatalogue& fCatalogue;
  TClock& fClock;
  std::string fStamp;
  std::string fHour;
  TClock::TTimePoint fHourStart;
};

}  // namespace vorelan
