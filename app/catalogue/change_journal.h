// The journal of every change made to the catalogue and the barcode history,
// so that "who changed this article, and what was it before?" has an answer
// and a change made between two backups can be undone by hand.
//
// One file a day, ./Data/Changes/YYYY-MM-DD.log (local date), one line per
// change, its fields separated by ";", ended by CR LF:
//
//   YYYY-MM-DD HH:MM:SS;SOURCE;KEYWORD;MESSAGE
//
// SOURCE is the client's "address:port", "operator" for the window's
// buttons, "maintenance" for a --maintenance run, "server" for what the
// server changes by itself; KEYWORD is the request's keyword (or, for a
// change that is no request, a short name in lower case); MESSAGE is the
// request's message as received. UPDATEARTICLE and DELETEARTICLE lines end
// with the article's seven fields as they were before (empty when it did
// not exist); a correction of the catalogue check is
// "...;correction;PATH;OLD;NEW". In every field "\" is written "\\", a
// carriage return "\r" and a line feed "\n", so a line is always one line.
//
// Each line travels in the write-ahead log's frame of its change, and is
// written at the end of the day's file once that frame is durable: the
// journal never lags behind the catalogue, and a start after a crash writes
// again the lines the log holds, at their place. A journal whose folder
// cannot be made is reported once (until it works again) and never stops a
// change.
#pragma once

#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/data_files.h"
#include "app/catalogue/vorelan_clock.h"
#include "platform/os/file_system.h"

namespace vorelan {

// The sources that are not a client's address.
inline constexpr const char* CONST_SOURCE_OPERATOR = "operator";
inline constexpr const char* CONST_SOURCE_MAINTENANCE = "maintenance";
inline constexpr const char* CONST_SOURCE_SERVER = "server";
// The names of the changes that are not requests.
inline constexpr const char* CONST_CHANGE_STOCK_EXPIRY = "stock-expiry";
inline constexpr const char* CONST_CHANGE_CORRECTION = "correction";

// "YYYY-MM-DD.log", the journal of the day ADate ("YYYY-MM-DD").
std::string JournalFileName(std::string_view ADate);
// Whether AName (without folder) is a day's journal name.
bool IsJournalFileName(std::string_view AName);
// AText as one field of a journal line (see above).
std::string JournalField(std::string_view AText);
// A whole line, its end included: the stamp, the source, the keyword, then
// each of Fields as a journal field.
std::string JournalLine(std::string_view AStamp, std::string_view ASource,
                        std::string_view AKeyword, std::initializer_list<std::string_view> Fields,
                        const std::vector<std::string>& MoreFields = {});

class TChangeJournal {
 public:
  // The day and the time are read on AClock, which must outlive the journal.
  // Off (0 days) until SetDays turns it on.
  explicit TChangeJournal(const TClock& AClock, std::string ADir = CONST_CHANGES_DIRNAME)
      : fClock(AClock), fDir(std::move(ADir)) {}
  TChangeJournal(const TChangeJournal&) = delete;
  TChangeJournal& operator=(const TChangeJournal&) = delete;

  // Where each line goes: the log whose frames carry it to the end of the
  // day's file AFileName (none: no line is written).
  using TLineSink = std::function<void(const std::string& AFileName, const std::string& ALine)>;
  void SetSink(TLineSink ASink) { fSink = std::move(ASink); }
  // Where the folder is made and the old days removed: the system's file
  // system unless a test wraps it. AFiles must outlive the journal.
  void SetFileSystem(TFileSystem& AFiles) { fFiles = &AFiles; }

  // How many days of journal are kept (today included); 0: no journal, and
  // the files already there are left alone.
  void SetDays(int Days) { fDays = Days; }
  int Days() const { return fDays; }
  bool Enabled() const { return fDays > 0; }

  // The source of the changes recorded while it lives; the one before is
  // restored after. Outside any scope the source is "server".
  class TSourceScope {
   public:
    TSourceScope(TChangeJournal& AJournal, std::string ASource);
    ~TSourceScope();
    TSourceScope(const TSourceScope&) = delete;
    TSourceScope& operator=(const TSourceScope&) = delete;

   private:
    TChangeJournal& fJournal;
    std::string fPrevious;
  };
  const std::string& Source() const { return fSource; }
  // The folder of the day files.
  const std::string& Dir() const { return fDir; }
  // The day file the last line went to since the journal was made ("" when
  // none yet).
  std::string CurrentFile() const {
    return fFolderDate.empty() ? "" : fDir + "/" + JournalFileName(fFolderDate);
  }

  // A change made by a request (or a button) of the current source: its
  // keyword and message as received.
  void Record(std::string_view AKeyword, std::string_view AMessage);
  // The same, followed by what the change replaced (an article's fields).
  void Record(std::string_view AKeyword, std::string_view AMessage,
              const std::vector<std::string>& Before);
  // A correction written by the catalogue check: the field's path, the
  // value it held and the one written.
  void RecordCorrection(std::string_view APath, std::string_view AOld, std::string_view ANew);
  // A change that is no request, of the current source: its name and
  // fields (an undo's).
  void RecordChange(std::string_view AName, std::initializer_list<std::string_view> Fields);
  // A change the server makes by itself, whoever's request led to it.
  void RecordByServer(std::string_view AName, std::string_view AMessage);

  // Once a day (called at start-up and every minute): removes the day
  // files older than the days kept. Nothing else in the folder is touched.
  void DailyUpkeep();

 private:
  void Append(const std::string& ALine);
  // The folder made, once a day.
  bool FolderReady(const std::string& ADate, std::string& Reason);
  void RemoveOldFiles(const std::string& AToday);
  // Reported once, until a line is written again.
  void Failed(const std::string& Reason);
  // "YYYY-MM-DD HH:MM:SS" of now, made once per second.
  const std::string& NowStamp();

  const TClock& fClock;
  std::string fDir;
  TFileSystem* fFiles = &SystemFileSystem();
  int fDays = 0;
  std::string fSource = CONST_SOURCE_SERVER;
  TLineSink fSink;
  std::string fFolderDate;
  bool fFailureSaid = false;
  std::string fUpkeptFor;
  std::time_t fStampSecond = -1;
  std::string fStamp;
};

}  // namespace vorelan
