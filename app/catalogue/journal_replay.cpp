// The journal's lines read back and replayed.
#include "app/catalogue/journal_replay.h"

#include <chrono>
#include <ctime>

#include "app/catalogue/larticle_record.h"
#include "store/lxmldb_path.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// An UPDATEARTICLE or DELETEARTICLE line ends with the article's seven
// fields as they were.
constexpr size_t kBeforeFields = CONST_ARTICLE_FIELDS.size();

// After a backslash, r and n become the control characters and any other character stands for
// itself, so a doubled backslash gives one.
std::string Unescaped(std::string_view AField) {
  std::string text;
  text.reserve(AField.size());
  for (size_t i = 0; i < AField.size(); ++i) {
    // A backslash that ends the field has nothing to escape and is kept as it is.
    if (AField[i] != '\\' || i + 1 == AField.size()) {
      text += AField[i];
      continue;
    }
    const char next = AField[++i];
    text += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return text;
}

// "YYYY-MM-DD HH:MM:SS" in shape (the digits not checked for a date).
bool IsStampShape(std::string_view AStamp) {
  constexpr std::string_view kShape = "0000-00-00 00:00:00";
  if (AStamp.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = AStamp[i] >= '0' && AStamp[i] <= '9';
    // A '0' in the shape accepts any digit, any other character must match exactly: "2027-13-99
    // 00:00:00" passes, "2027/01/04 00:00:00" does not.
    if (kShape[i] == '0' ? !digit : AStamp[i] != kShape[i]) return false;
  }
  return true;
}

bool EndsWithBefore(const TJournalEntry& AEntry) {
  return AEntry.Keyword == "UPDATEARTICLE" || AEntry.Keyword == "DELETEARTICLE";
}

std::string Joined(const std::vector<std::string>& Fields, size_t Count) {
  std::string text;
  for (size_t i = 0; i < Count; ++i) {
    if (i > 0) text += ';';
    text += Fields[i];
  }
  return text;
}

// The code an article path ("articles.article-code=X.field") names.
std::string CodeOfPath(const std::string& APath) {
  const std::string prefix = CONST_ARTICLE_PREFIX;
  if (APath.rfind(prefix, 0) != 0) return "";
  const std::string rest = APath.substr(prefix.size());
  const size_t dot = rest.find('.');
  return dot == std::string::npos ? rest : rest.substr(0, dot);
}

}  // namespace

// Entry is reset first and Text is set even when the line is refused; Place stays empty, for the
// caller to fill.
bool ParseJournalLine(std::string_view ALine, TJournalEntry& Entry) {
  Entry = TJournalEntry{};
  Entry.Text = std::string(ALine);
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = ALine.find(';', start);
    // The split comes before the unescaping. For the last field semicolon is npos, and substr cuts
    // the huge count to what is left, so an empty line gives one empty field and is refused below.
    fields.push_back(Unescaped(ALine.substr(start, semicolon - start)));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  if (fields.size() < 3 || !IsStampShape(fields[0])) return false;
  Entry.Stamp = fields[0];
  Entry.Source = fields[1];
  Entry.Keyword = fields[2];
  // A line of exactly three fields is accepted and leaves Fields empty, hence the size checks in
  // the functions that read it.
  Entry.Fields.assign(fields.begin() + 3, fields.end());
  return true;
}

bool StampTime(const std::string& AStamp, TClock::TTimePoint& At) {
  if (!IsStampShape(AStamp)) return false;
  std::tm local{};
  // The shape check above leaves only digits here, so stoi cannot throw. tm counts years from 1900
  // and months from 0: "2027-01" gives 127 and 0.
  local.tm_year = std::stoi(AStamp.substr(0, 4)) - 1900;
  local.tm_mon = std::stoi(AStamp.substr(5, 2)) - 1;
  local.tm_mday = std::stoi(AStamp.substr(8, 2));
  local.tm_hour = std::stoi(AStamp.substr(11, 2));
  local.tm_min = std::stoi(AStamp.substr(14, 2));
  local.tm_sec = std::stoi(AStamp.substr(17, 2));
  // A negative value makes mktime work out itself whether summer time applies at that date.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return false;
  At = std::chrono::system_clock::from_time_t(seconds);
  return true;
}

std::string RequestMessage(const TJournalEntry& AEntry) {
  const size_t count = AEntry.Fields.size();
  // An UPDATEARTICLE line of 14 fields gives its first 7, a DELETEARTICLE line of 8 only the
  // first. With 7 fields or fewer nothing is cut, which also keeps the unsigned subtraction from
  // wrapping.
  if (EndsWithBefore(AEntry) && count > kBeforeFields) {
    return Joined(AEntry.Fields, count - kBeforeFields);
  }
  return Joined(AEntry.Fields, count);
}

std::vector<std::string> ArticlesChangedBy(const TJournalEntry& AEntry) {
  const std::string& keyword = AEntry.Keyword;
  if (AEntry.Fields.empty()) return {};
  if (keyword == CONST_CHANGE_CORRECTION) return {CodeOfPath(AEntry.Fields[0])};
  if (keyword == CONST_CHANGE_UNDO) {
    // This form of undo holds the bare code; the other one holds a path, from which the code is
    // taken.
    if (AEntry.Fields[0] == CONST_UNDO_DELETE && AEntry.Fields.size() > 1) {
      return {AEntry.Fields[1]};
    }
    return {CodeOfPath(AEntry.Fields[0])};
  }
  const std::string message = RequestMessage(AEntry);
  if (keyword == "UPDATESTATSARTICLES") {
    // Groups of a code and its four counters.
    std::vector<std::string> items;
    SM->FieldsToStringList(message, ';', &items, 1);
    // One code and four counters make groups of 5. With 12 items the codes are items 0 and 5, and
    // the incomplete group at 10 is left out.
    const size_t group = 1 + CONST_ARTICLE_COUNTERS.size();
    std::vector<std::string> codes;
    for (size_t i = 0; i + group <= items.size(); i += group) codes.push_back(items[i]);
    return codes;
  }
  // Every other change names its article first.
  return {SM->GetField(message, 1, ';')};
}

bool TJournalReplayer::SetClockTo(const TJournalEntry& AEntry, std::string& Reason) {
  // The clock still holds this time from the previous line, so nothing else may set it between two
  // replays.
  if (AEntry.Stamp == fStamp) return true;
  // The hour's start converted once: the minutes and seconds within it
  // only add (a change of local time comes on the hour).
  const std::string hour = AEntry.Stamp.substr(0, 13);
  if (hour != fHour) {
    // StampTime writes fHourStart only on success and fHour is set after it, so a failure leaves
    // the two in agreement.
    if (!StampTime(hour + ":00:00", fHourStart)) {
      Reason = "ligne de journal sans date : " + AEntry.Place;
      return false;
    }
    fHour = hour;
  }
  // Only the hour was checked above, so the stamp must be one ParseJournalLine accepted.
  // "09:15:30" adds 15 * 60 + 30 = 930 seconds to the start of hour 09.
  const int minutes = std::stoi(AEntry.Stamp.substr(14, 2));
  const int seconds = std::stoi(AEntry.Stamp.substr(17, 2));
  fClock.SetFixed(fHourStart + std::chrono::seconds(minutes * 60 + seconds));
  fStamp = AEntry.Stamp;
  return true;
}

// Writes straight to the store, without going through the catalogue's operations as requests do.
bool TJournalReplayer::ReplayWrite(const TJournalEntry& AEntry, std::string& Reason) {
  const std::vector<std::string>& fields = AEntry.Fields;
  TXMLDBManager& store = fCatalogue.Store();
  if (AEntry.Keyword == CONST_CHANGE_STOCK_EXPIRY) {
    if (fields.empty()) {
      Reason = "ligne de journal incomplete : " + AEntry.Place;
      return false;
    }
    store.Put(ArticleField(fields[0], CONST_STATS_EN_STOCK) + "=non");
    return true;
  }
  // The exact count matters: an undo that puts a value back has at least three fields and goes on
  // to the write below.
  if (AEntry.Keyword == CONST_CHANGE_UNDO && fields.size() == 2 && fields[0] == CONST_UNDO_DELETE) {
    store.Delete(Entete(fields[1]));
    return true;
  }
  // Three is a minimum: an old value "a;b" is split in two and makes four fields, of which the
  // first and the last are used.
  if (fields.size() < 3) {
    Reason = "ligne de journal incomplete : " + AEntry.Place;
    return false;
  }
  // The path, the value replaced (which may hold ";") and the one written.
  store.Put(fields.front() + "=" + EscapePathValue(fields.back()));
  return true;
}

// The clock is set before anything is changed, so a line whose time cannot be converted leaves the
// catalogue untouched.
bool TJournalReplayer::Replay(const TJournalEntry& AEntry, std::string& Reason) {
  if (!SetClockTo(AEntry, Reason)) return false;
  const std::string& keyword = AEntry.Keyword;
  if (keyword == CONST_CHANGE_CORRECTION || keyword == CONST_CHANGE_UNDO ||
      keyword == CONST_CHANGE_STOCK_EXPIRY) {
    return ReplayWrite(AEntry, Reason);
  }
  // Each request that changes the catalogue, and its operation.
  using TOperation = void (*)(TArticleCatalogue&, const std::string&);
  static constexpr struct {
    const char* Keyword;
    TOperation Operation;
  } kOperations[] = {
      {"UPDATEARTICLE",
       [](TArticleCatalogue& C, const std::string& AMessage) { C.UpdateArticle(AMessage); }},
      {"DELETEARTICLE",
       [](TArticleCatalogue& C, const std::string& AMessage) { C.DeleteArticle(AMessage); }},
      {"ADDBARCODE",
       [](TArticleCatalogue& C, const std::string& AMessage) { C.AddBarCode(AMessage); }},
      {"ADDCIP13", [](TArticleCatalogue& C, const std::string& AMessage) { C.AddCip13(AMessage); }},
      {"UPDATESTATSARTICLES",
       [](TArticleCatalogue& C, const std::string& AMessage) { C.UpdateStatsArticles(AMessage); }},
      {"ARTICLESCAN",
       [](TArticleCatalogue& C, const std::string& AMessage) { C.ScanArticle(AMessage, false); }},
      {"ARTICLESCANSTOCK",
       [](TArticleCatalogue& C, const std::string& AMessage) { C.ScanArticle(AMessage, true); }},
      {"REAFFECTATIONSTOCK",
       [](TArticleCatalogue& C, const std::string& AMessage) { C.ReaffecterArticle(AMessage); }},
  };
  for (const auto& operation : kOperations) {
    if (keyword == operation.Keyword) {
      // What the operation answers is not looked at: true means that the keyword was found and its
      // operation called.
      operation.Operation(fCatalogue, RequestMessage(AEntry));
      return true;
    }
  }
  Reason = "changement inconnu dans le journal : " + AEntry.Place + " " + keyword;
  return false;
}

}  // namespace vorelan
