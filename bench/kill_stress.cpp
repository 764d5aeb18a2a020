// The write-ahead log under kill -9 at a pharmacy's size: the real server, on
// one data folder kept from round to round, is killed at a random moment
// while tills send it bursts of changes, or while a checkpoint writes the
// catalogue file anew. Each start after a kill must succeed and serve every
// change answered "ok" before it (a change sent and not answered may be kept
// or not, but whole); a clean stop at the end must exit 0, leave the file
// holding every change and the log holding only its header.
//
//   kill_stress [ARTICLES [ROUNDS]] [--seed N]
//
// ARTICLES is 100,000 and ROUNDS 100 by default. The seed is printed; --seed
// gives the same draws again (the requests, the kinds and moments of the
// kills), though the moments the replies come are the machine's. One line
// per round, a summary at the end; the exit status is 1 when anything
// answered was lost or anything else failed, 2 for bad options.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tests/support/catalogue_checks.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_peer.h"
#include "tools/protocol_client.h"

namespace vorelan::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::TUdpPeer;

// The tills sending changes at once, each waiting for one reply at a time:
// the server takes their changes into the same syncs.
constexpr int kTills = 8;
// How long a start may take: the parse of the catalogue and the replay.
constexpr int kStartTimeoutMs = 120000;
// A till left without reply this long by a server that runs has lost it.
constexpr int kNoReplyMs = 30000;
// A request in parts left without reply this long, while the server's
// socket dropped datagrams, is sent again.
constexpr int kResendMs = 3000;
// The articles a statistics update sets apart (beside the first and the
// last), so that the list of statistics stays one datagram long.
constexpr int kSentinels = 16;
// The stock list is long (a datagram per 20 ms): asked every few rounds only.
constexpr int kStockCheckEvery = 10;
// Articles changed in earlier rounds, looked at again at each start.
constexpr int kOlderChecked = 8;
constexpr int kYearSalesBase = 1000;
// The whole-catalogue statistics updates a round may send, one after the
// other: enough to take the log past its bound on a small catalogue too.
constexpr int kMostStatsUpdates = 8;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
int MsSince(Clock::time_point t) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

std::vector<std::string> Split(std::string_view Text, char Separator) {
  std::vector<std::string> fields;
  size_t from = 0;
  while (true) {
    const size_t at = Text.find(Separator, from);
    fields.emplace_back(Text.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) return fields;
    from = at + 1;
  }
}

// A barcode list as the catalogue holds it ("-" alone when empty), as a set.
std::set<std::string> BarcodeSet(std::string_view List) {
  std::set<std::string> codes;
  for (std::string& code : Split(List, '-')) {
    if (!code.empty()) codes.insert(std::move(code));
  }
  return codes;
}

std::string UnescapedXml(std::string_view Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    const std::string_view rest = Text.substr(i);
    if (rest.starts_with("&amp;")) {
      out += '&', i += 4;
    } else if (rest.starts_with("&lt;")) {
      out += '<', i += 3;
    } else if (rest.starts_with("&gt;")) {
      out += '>', i += 3;
    } else {
      out += Text[i];
    }
  }
  return out;
}

// ---- The catalogue file -------------------------------------------------------

// What the catalogue file holds of one article, as the checks need it (the
// texts as the file writes them).
struct TSavedArticle {
  std::string Designation, Barcodes, InStock, LastScan, YearSales;
};

std::string LeafIn(std::string_view Article, std::string_view Name) {
  const std::string open = "<" + std::string(Name) + ">";
  const size_t start = Article.find(open);
  if (start == std::string_view::npos) return "";
  const size_t end = Article.find("</", start + open.size());
  return std::string(Article.substr(start + open.size(), end - start - open.size()));
}

// Every article of the file, in the order of Codes; "" with every article
// once, else what is wrong.
std::string IndexCatalogue(const std::string& Text,
                           const std::unordered_map<std::string, size_t>& Places,
                           std::vector<TSavedArticle>& Articles) {
  Articles.assign(Places.size(), {});
  std::vector<bool> seen(Places.size(), false);
  const std::string_view text = Text;
  constexpr std::string_view kStart = "<article code=\"";
  size_t found = 0;
  for (size_t at = text.find(kStart); at != std::string_view::npos; at = text.find(kStart, at)) {
    const size_t codeEnd = text.find('"', at + kStart.size());
    const size_t end = text.find("</article>", at);
    if (codeEnd == std::string_view::npos || end == std::string_view::npos) {
      return "an article is cut at byte " + std::to_string(at);
    }
    const std::string code(text.substr(at + kStart.size(), codeEnd - at - kStart.size()));
    const auto place = Places.find(code);
    if (place == Places.end()) return "an article nobody made: " + code;
    if (seen[place->second]) return "the article " + code + " is there twice";
    seen[place->second] = true;
    ++found;
    const std::string_view article = text.substr(at, end - at);
    Articles[place->second] = {LeafIn(article, "designation"), LeafIn(article, "code_barre"),
                               LeafIn(article, "en_stock"), LeafIn(article, "date_dernier_scan"),
                               LeafIn(article, "depuis_un_an")};
    at = end;
  }
  if (found != Places.size()) {
    return std::to_string(Places.size() - found) + " articles are missing from the file";
  }
  return "";
}

// A temporary file a checkpoint writes beside the catalogue (or the log)
// before it takes its place: "<name>.XXXXXX".
bool TemporaryOf(const fs::path& Data, const std::string& Name) {
  std::error_code error;
  for (const fs::directory_entry& e : fs::directory_iterator(Data, error)) {
    const std::string file = e.path().filename().string();
    if (file.size() == Name.size() + 7 && file.starts_with(Name + ".")) return true;
  }
  return false;
}

// ---- What was asked, and what must be served ----------------------------------

enum class TKind { Edit, Barcode, Scan, StockScan };

// One change a till sent: to which article, and the designation or the
// barcode it gives.
struct TChange {
  TKind Kind = TKind::Edit;
  size_t Article = 0;
  std::string Value;
};

// What the checks know of one article: what INFOARTICLE must show (the
// designation and the barcodes), with the one change that may have been kept
// or not since the last look; and the stock flags it may have (looked at
// every few rounds only), and whether a scan of it was answered or sent.
struct TArticleModel {
  std::string Designation;
  std::set<std::string> Barcodes;
  std::optional<TChange> Pending;
  std::set<std::string> StockStates;
  bool ScanAnswered = false;
  bool ScanSent = false;
  bool Barcoded = false;  // its changes are barcodes (an edit would clear them)
  bool Touched = false;
};

void Apply(TArticleModel& Article, const TChange& Change) {
  if (Change.Kind == TKind::Edit) {
    Article.Designation = Change.Value;
    Article.Barcodes.clear();  // the edit's barcode field is empty
  } else if (Change.Kind == TKind::Barcode) {
    Article.Barcodes.insert(Change.Value);
  }
}

// Whole-catalogue statistics updates: request K gives every article no
// sales for the year but its sentinels, kYearSalesBase + K.
struct TStatsModel {
  int Answered = 0;
  std::optional<int> Pending;
  std::map<int, std::vector<size_t>> Sentinels;
};

struct TTally {
  int Rounds = 0;
  int CheckpointKills = 0;  // the new catalogue file was being written
  int LogRestartKills = 0;  // the log was being started again
  int BurstKills = 0;
  int AimedAtCheckpoint = 0;
  long long Answered = 0;
  long long Unanswered = 0;
  long long Checked = 0;  // answered changes looked at after their kill
  int TornTails = 0;
  int StatsSentAgain = 0;
  double StartSeconds = 0, SlowestStart = 0;
  int Starts = 0;
  std::vector<std::string> Failures;
};

// ---- The clients ------------------------------------------------------------

// What the clients of one round share with the one who kills.
struct TRoundLine {
  uint16_t Port = 0;
  int Round = 0;
  std::atomic<bool> Killed{false};
  std::atomic<int> Replies{0};
};

// A till: one socket, one request at a time, on articles of its own (so that
// the changes of one article come in one order).
class TTill {
 public:
  TTill(int Id, std::vector<size_t> Edited, std::vector<size_t> Barcoded)
      : fId(Id), fEdited(std::move(Edited)), fBarcoded(std::move(Barcoded)) {}

  // Sends changes until the kill. Model is only read.
  void Run(TRoundLine& Line, const std::vector<TArticleModel>& Model,
           const std::vector<std::string>& Codes, uint32_t Seed) {
    fSent.clear();
    fProblems.clear();
    std::mt19937 random(Seed);
    while (!Line.Killed) {
      const TChange change = Draw(random, Line.Round, Model);
      const std::string keyword = Keyword(change.Kind);
      const std::string& code = Codes[change.Article];
      std::string request = keyword + ";";
      if (change.Kind == TKind::Edit) {
        request += e2e::UpdateMessage(code, change.Value);
      } else if (change.Kind == TKind::Barcode) {
        request += code + ";" + change.Value;
      } else {
        request += code;
      }
      fSent.push_back({change, false});
      if (!fPeer.SendTo(Line.Port, request)) {
        fProblems.push_back("till " + std::to_string(fId) + " could not send " + keyword);
        return;
      }
      std::string reply;
      bool got = false;
      const Clock::time_point sent = Clock::now();
      while (!got) {
        if (fPeer.Receive(reply, 2)) {
          got = true;
        } else if (Line.Killed) {
          // A reply that left before the kill is in the socket by now.
          got = fPeer.Receive(reply, 0);
          break;
        } else if (MsSince(sent) > kNoReplyMs) {
          fProblems.push_back(keyword + " " + code + " left without reply by a running server");
          return;
        }
      }
      if (!got) break;
      if (reply == keyword + ";ok") {
        fSent.back().second = true;
        ++Line.Replies;
      } else {
        fProblems.push_back(keyword + " " + code + " answered \"" + reply + "\"");
      }
    }
  }

  // This round's changes, each with whether it was answered "ok".
  const std::vector<std::pair<TChange, bool>>& Sent() const { return fSent; }
  const std::vector<std::string>& Problems() const { return fProblems; }

 private:
  static std::string Keyword(TKind Kind) {
    switch (Kind) {
      case TKind::Edit: return "UPDATEARTICLE";
      case TKind::Barcode: return "ADDBARCODE";
      case TKind::Scan: return "ARTICLESCAN";
      case TKind::StockScan: return "ARTICLESCANSTOCK";
    }
    return "";
  }

  // Mostly edits, some scans, a barcode now and then. A scan changes the
  // stock flag when it can, so that a lost one shows.
  TChange Draw(std::mt19937& Random, int Round, const std::vector<TArticleModel>& Model) {
    const auto draw = Random() % 10;
    TChange change;
    if (draw < 2) {
      const std::vector<size_t>& from = Random() % 2 ? fEdited : fBarcoded;
      change.Article = from[Random() % from.size()];
      const std::set<std::string>& states = Model[change.Article].StockStates;
      change.Kind = states.size() == 1 && *states.begin() == "oui" ? TKind::Scan : TKind::StockScan;
    } else if (draw < 3) {
      change.Kind = TKind::Barcode;
      change.Article = fBarcoded[Random() % fBarcoded.size()];
      // Thirteen digits no generated barcode starts with, one number each:
      // never found inside another in the list.
      char text[16];
      std::snprintf(text, sizeof text, "29%02d%08d", fId, ++fBarcodes);
      change.Value = std::string(text) + testing::Ean13CheckDigit(text);
    } else {
      change.Kind = TKind::Edit;
      change.Article = fEdited[Random() % fEdited.size()];
      change.Value = "KILL R" + std::to_string(Round) + " T" + std::to_string(fId) + " N" +
                     std::to_string(++fEdits);
    }
    return change;
  }

  int fId;
  std::vector<size_t> fEdited, fBarcoded;
  TUdpPeer fPeer;
  int fBarcodes = 0, fEdits = 0;
  std::vector<std::pair<TChange, bool>> fSent;
  std::vector<std::string> fProblems;
};

// The whole-catalogue statistics update K, and the STATSARTICLES reply that
// shows it.
std::string StatsMessage(const std::vector<std::string>& Codes,
                         const std::vector<size_t>& Sentinels, int K) {
  std::vector<bool> sentinel(Codes.size(), false);
  for (const size_t s : Sentinels) sentinel[s] = true;
  std::string message;
  message.reserve(Codes.size() * 24);
  const std::string k = std::to_string(K), sales = std::to_string(kYearSalesBase + K);
  for (size_t i = 0; i < Codes.size(); ++i) {
    if (i > 0) message += ';';
    message += Codes[i] + ";" + k + ";" + (sentinel[i] ? sales : "0") + ";0;0";
  }
  return message;
}

std::map<std::string, std::string> StatsServedBy(const std::vector<std::string>& Codes,
                                                 const std::vector<size_t>& Sentinels, int K) {
  std::map<std::string, std::string> served;
  for (const size_t s : Sentinels) served[Codes[s]] = std::to_string(kYearSalesBase + K);
  return served;
}

// The datagrams the system dropped at the server's socket (0.0.0.0:Port)
// for want of room in its receive buffer, as Linux counts them in
// /proc/net/udp; -1 when the socket is not found.
long long DroppedAt(uint16_t Port) {
  std::ifstream in("/proc/net/udp");
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "00000000:%04X", Port);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string slot, local, word, last;
    words >> slot >> local;
    if (local != wanted) continue;
    while (words >> word) last = word;
    return std::atoll(last.c_str());
  }
  return -1;
}

// Sends whole-catalogue statistics updates one after the other (each in
// parts, paced as the protocol client paces them, and answered before the
// next) until the kill, or until Enough: past the log's bound, the later
// ones come while the checkpoint runs. A part the server's socket had no
// room for (the server busy with a step of a checkpoint while the parts
// came) leaves the update whole nowhere: it is sent again, the same one,
// which gives the catalogue the same statistics. Without such a loss, an
// update left without reply is a failure.
struct TStatsSender {
  std::atomic<int> Answered{0};   // the last update answered "ok" (0: none)
  std::atomic<int> OnItsWay{0};   // the update being sent or waiting for its reply
  std::atomic<int> Replies{0};    // updates answered "ok"
  std::atomic<int> SentWhole{0};  // updates whose every part left
  std::atomic<int> SentAgain{0};  // updates sent again after a part was dropped
  std::atomic<bool> Enough{false};
  std::string Problem;

  void Run(TRoundLine& Line, const std::vector<std::string>& Codes, const TStatsModel& Stats,
           const std::vector<int>& Updates) {
    TUdpPeer peer;
    for (const int k : Updates) {
      if (Line.Killed || Enough) return;
      OnItsWay = k;
      const std::vector<std::string> datagrams = client::BuildRequestDatagrams(
          "UPDATESTATSARTICLES", StatsMessage(Codes, Stats.Sentinels.at(k), k));
      std::string reply;
      bool sentWhole = false;
      while (true) {
        const long long dropped = DroppedAt(Line.Port);
        for (const std::string& datagram : datagrams) {
          if (Line.Killed) return;
          if (!peer.SendTo(Line.Port, datagram)) {
            Problem = "a part of the statistics update could not be sent";
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!sentWhole) ++SentWhole;
        sentWhole = true;
        const Clock::time_point sent = Clock::now();
        bool got = false;
        while (!got) {
          got = peer.Receive(reply, 2) || (Line.Killed && peer.Receive(reply, 0));
          if (!got && Line.Killed) return;
          if (!got && MsSince(sent) > kResendMs && DroppedAt(Line.Port) > dropped) break;
          if (!got && MsSince(sent) > kNoReplyMs) {
            Problem = "the statistics update " + std::to_string(k) +
                      " left without reply by a running server (its socket dropped " +
                      std::to_string(DroppedAt(Line.Port) - dropped) + " datagrams meanwhile)";
            return;
          }
        }
        if (got) break;
        ++SentAgain;
      }
      if (reply != "UPDATESTATSARTICLES;ok") {
        Problem = "the statistics update answered \"" + reply + "\"";
        return;
      }
      Answered = k;
      OnItsWay = 0;
      ++Replies;
    }
  }
};

// ---- The run ----------------------------------------------------------------

struct TOptions {
  int Articles = 100000;
  int Rounds = 100;
  uint32_t Seed = 0;
};

// How a round ends.
enum class TKillPlan { AfterReplies, AtCheckpointFile, AfterStatsReply, WhileStatsHandled };

// Where a kill's delay counts from.
const char* PlanName(TKillPlan Plan) {
  switch (Plan) {
    case TKillPlan::AfterReplies: return "after replies";
    case TKillPlan::AtCheckpointFile: return "at new file";
    case TKillPlan::AfterStatsReply: return "at stats ok";
    case TKillPlan::WhileStatsHandled: return "at stats sent";
  }
  return "";
}

class TKillStress {
 public:
  explicit TKillStress(const TOptions& Options)
      : fOptions(Options), fRandom(Options.Seed), fData(fDir / "Data") {}

  int Run() {
    const Clock::time_point begin = Clock::now();
    if (Prepare()) {
      for (int round = 0; round < fOptions.Rounds; ++round) {
        if (!RunRound(round)) break;
      }
      if (fTally.Rounds == fOptions.Rounds) Finish();
    }
    PrintSummary(Seconds(Clock::now() - begin));
    return fTally.Failures.empty() ? 0 : 1;
  }

 private:
  void Fail(const std::string& What) {
    fTally.Failures.push_back(What);
    std::printf("FAILURE: %s\n", What.c_str());
    std::fflush(stdout);
  }

  // The catalogue, the model of what it holds, the tills; then statistics
  // updates, answered, that set every article's sales of the year to 0 but
  // their sentinels' (the statistics list is short from then on), until
  // one takes the log past its bound; and a clean stop. The update's
  // handling and its checkpoint give the kills their time scale.
  bool Prepare() {
    const testing::TCatalogueGenerator generator;
    e2e::WriteServerData(fDir.Path(), 0, "");
    if (!generator.WriteFile((fData / "Articles.xml").string(), fOptions.Articles)) {
      Fail("the catalogue could not be written");
      return false;
    }
    fCodes = generator.Codes(fOptions.Articles);
    for (size_t i = 0; i < fCodes.size(); ++i) fPlaces[fCodes[i]] = i;
    std::vector<TSavedArticle> saved;
    const std::string problem =
        IndexCatalogue(testing::ReadWholeFile(fData / "Articles.xml"), fPlaces, saved);
    if (!problem.empty()) {
      Fail("the generated catalogue: " + problem);
      return false;
    }
    fModel.resize(fCodes.size());
    fOriginal = saved;
    std::vector<std::vector<size_t>> edited(kTills), barcoded(kTills);
    for (size_t i = 0; i < fCodes.size(); ++i) {
      TArticleModel& a = fModel[i];
      a.Designation = UnescapedXml(saved[i].Designation);
      a.Barcodes = BarcodeSet(saved[i].Barcodes);
      a.StockStates = {saved[i].InStock};
      a.Barcoded = i % 8 == 0;
      const size_t till = i / 8 % kTills;
      (a.Barcoded ? barcoded : edited)[till].push_back(i);
    }
    for (int t = 0; t < kTills; ++t) {
      if (edited[static_cast<size_t>(t)].empty() || barcoded[static_cast<size_t>(t)].empty()) {
        Fail("too few articles for " + std::to_string(kTills) + " tills");
        return false;
      }
      fTills.push_back(std::make_unique<TTill>(t, std::move(edited[static_cast<size_t>(t)]),
                                               std::move(barcoded[static_cast<size_t>(t)])));
    }
    fDates.insert(e2e::LocalToday("%d/%m/%Y"));

    if (!StartServer(-1)) return false;
    TRoundLine line;
    line.Port = fPort;
    TStatsSender stats;
    const std::vector<int> updates = NewStatsRequests(kMostStatsUpdates);
    const Clock::time_point sent = Clock::now();
    std::thread sender([&] { stats.Run(line, fCodes, fStats, updates); });
    // The updates until one takes the log past its bound, then its
    // checkpoint: the catalogue file written beside the old one, then put
    // in its place.
    std::optional<Clock::time_point> answered, fileSeen, fileGone;
    while (!fileGone && MsSince(sent) < 300000 && stats.Problem.empty()) {
      if (!answered && stats.Replies > 0) answered = Clock::now();
      const bool file = TemporaryOf(fData, "Articles.xml");
      if (file && !fileSeen) {
        fileSeen = Clock::now();
        stats.Enough = true;
      }
      if (!file && fileSeen) fileGone = Clock::now();
      if (stats.Replies == kMostStatsUpdates && !fileSeen) break;
      Server().WaitForStderr("", 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stats.Enough = true;
    if (!fileGone) line.Killed = true;
    sender.join();
    if (!fileGone || stats.OnItsWay != 0) {
      Fail(!stats.Problem.empty() ? "the first statistics updates: " + stats.Problem
           : stats.Replies == 0   ? std::string("the first statistics updates were not answered")
                                  : "the first statistics updates started no checkpoint");
      return false;
    }
    if (!answered) answered = fileSeen;
    fStats.Answered = stats.Answered;
    fTally.Answered = stats.Replies;
    fTally.StatsSentAgain += stats.SentAgain;
    fToCheck = stats.Replies;
    fStatsMs = std::max(1, static_cast<int>((*answered - sent) / std::chrono::milliseconds(1)));
    fCheckpointMs =
        std::max(1, static_cast<int>((*fileGone - *fileSeen) / std::chrono::milliseconds(1)));
    std::printf(
        "catalogue: %d articles, %.1f MB; the whole-catalogue update answered in %d ms, its "
        "checkpoint's file written in %d ms\n",
        fOptions.Articles, static_cast<double>(fs::file_size(fData / "Articles.xml")) / 1e6,
        fStatsMs, fCheckpointMs);
    if (!StopServer("the first stop")) return false;
    std::fflush(stdout);
    return true;
  }

  // The numbers of Count new statistics updates, their sentinels drawn.
  std::vector<int> NewStatsRequests(int Count) {
    std::vector<int> updates;
    for (int i = 0; i < Count; ++i) {
      const int k = ++fStatsRequests;
      std::set<size_t> chosen = {0, fCodes.size() - 1};
      while (chosen.size() < std::min<size_t>(kSentinels + 2, fCodes.size())) {
        chosen.insert(fRandom() % fCodes.size());
      }
      fStats.Sentinels[k].assign(chosen.begin(), chosen.end());
      updates.push_back(k);
    }
    return updates;
  }

  e2e::TServerProcess& Server() { return *fServer; }

  // Starts the server on what the data folder holds, on a port of its own
  // (a fresh process object: its output is this run's only).
  bool StartServer(int Round) {
    fPort = e2e::FreeUdpPort();
    e2e::WriteServerData(fDir.Path(), fPort, "");
    fServer = std::make_unique<e2e::TServerProcess>();
    const Clock::time_point start = Clock::now();
    const std::string when = Round < 0 ? "the first start" : "round " + std::to_string(Round);
    if (!Server().Start(fDir.Path()) ||
        !Server().WaitForStdout("Server en ecoute", kStartTimeoutMs)) {
      Fail(when + ": the start failed (status " + std::to_string(Server().ExitStatus()) +
           "): " + Server().Stderr());
      return false;
    }
    const double seconds = Seconds(Clock::now() - start);
    fLastStart = seconds;
    fTally.StartSeconds += seconds;
    fTally.SlowestStart = std::max(fTally.SlowestStart, seconds);
    ++fTally.Starts;
    return true;
  }

  bool StopServer(const std::string& When) {
    if (!Server().Terminate(120000)) {
      Fail(When + ": the server did not stop within 2 minutes");
      return false;
    }
    CheckStderr(When);
    if (Server().ExitStatus() != 0) {
      Fail(When + ": the stop ended with status " + std::to_string(Server().ExitStatus()) + ": " +
           Server().Stderr());
      return false;
    }
    return true;
  }

  // The log says on stderr only that a torn last frame was dropped; the
  // start, where it listens and that it removed what a checkpoint cut short
  // left behind.
  void CheckStderr(const std::string& When) {
    for (const std::string& line : Split(Server().Stderr(), '\n')) {
      if (line.empty()) continue;
      if (line.find("fin du journal d'écriture incomplète") != std::string::npos) {
        ++fTally.TornTails;
      } else if (!line.starts_with("vorelan-server: listening on ") &&
                 line.find("fichiers temporaires abandonnés par un arrêt brutal") ==
                     std::string::npos) {
        Fail(When + ": unexpected on stderr: " + line);
      }
    }
  }

  client::TRequestResult Ask(const std::string& Keyword, const std::string& Message) {
    client::TRequestOptions options;
    options.Port = fPort;
    options.TimeoutMs = 10000;
    return client::SendRequest(options, Keyword, Message);
  }

  // ---- The checks at a start ----

  // INFOARTICLE for each of Articles, several on their way at once (the
  // replies name their article); each must show what was answered, or the
  // change on its way at the kill, which is then what was answered.
  void CheckArticles(const std::string& When, const std::vector<size_t>& Articles) {
    constexpr size_t kWindow = 32;
    TUdpPeer peer;
    std::map<std::string, size_t> waiting;
    size_t next = 0;
    int silences = 0;
    std::string reply;
    while (next < Articles.size() || !waiting.empty()) {
      while (next < Articles.size() && waiting.size() < kWindow) {
        const std::string& code = fCodes[Articles[next]];
        if (waiting.emplace(code, Articles[next]).second) peer.SendTo(fPort, "INFOARTICLE;" + code);
        ++next;
      }
      if (!peer.Receive(reply, 3000)) {
        // Lost on the way: asked again.
        if (++silences > 3) {
          Fail(When + ": " + std::to_string(waiting.size()) + " INFOARTICLE left without reply");
          return;
        }
        for (const auto& [code, article] : waiting) peer.SendTo(fPort, "INFOARTICLE;" + code);
        continue;
      }
      const std::vector<std::string> fields = Split(reply, ';');
      const auto it = fields.size() == 8 ? waiting.find(fields[1]) : waiting.end();
      if (it == waiting.end()) continue;  // a reply asked twice
      CheckArticle(When, it->second, fields[2], BarcodeSet(fields[7]));
      waiting.erase(it);
    }
  }

  void CheckArticle(const std::string& When, size_t Index, const std::string& Designation,
                    const std::set<std::string>& Barcodes) {
    TArticleModel& a = fModel[Index];
    if (Designation == a.Designation && Barcodes == a.Barcodes) {
      a.Pending.reset();
      return;
    }
    if (a.Pending) {
      TArticleModel kept = a;
      Apply(kept, *a.Pending);
      if (Designation == kept.Designation && Barcodes == kept.Barcodes) {
        Apply(a, *a.Pending);
        a.Pending.reset();
        return;
      }
    }
    std::string barcodes;
    for (const std::string& b : Barcodes) barcodes += " " + b;
    std::string expected;
    for (const std::string& b : a.Barcodes) expected += " " + b;
    Fail(When + ": article " + fCodes[Index] + " serves \"" + Designation + "\" barcodes [" +
         barcodes + " ], answered \"" + a.Designation + "\" barcodes [" + expected + " ]" +
         (a.Pending ? ", on its way at the kill: \"" + a.Pending->Value + "\"" : ""));
    a.Pending.reset();
  }

  // The sentinels of the last answered statistics update, or of the one on
  // its way at the kill; every other article with no sales for the year.
  void CheckStats(const std::string& When) {
    const client::TRequestResult result = Ask("STATSARTICLES", "");
    if (!result.Ok) {
      Fail(When + ": STATSARTICLES: " + result.Error);
      return;
    }
    const std::vector<std::string> fields = Split(result.Reply, ';');
    std::map<std::string, std::string> served;
    for (size_t i = 0; i + 1 < fields.size(); i += 2) served[fields[i]] = fields[i + 1];
    const auto shows = [&](int K) {
      return served == StatsServedBy(fCodes, fStats.Sentinels[K], K);
    };
    if (shows(fStats.Answered)) {
      fStats.Pending.reset();
      return;
    }
    if (fStats.Pending && shows(*fStats.Pending)) {
      fStats.Answered = *fStats.Pending;
      fStats.Pending.reset();
      return;
    }
    Fail(When + ": the statistics served are not those of the answered update " +
         std::to_string(fStats.Answered) +
         (fStats.Pending ? " nor of " + std::to_string(*fStats.Pending) : std::string()) +
         ", nor whole: " + result.Reply.substr(0, 300));
    fStats.Pending.reset();
  }

  // Which articles the stock list holds: each one's flag must be one it may
  // have, and is then the one it has.
  void CheckStock(const std::string& When) {
    const client::TRequestResult result = Ask("GRILLESTOCK", "");
    if (!result.Ok) {
      Fail(When + ": GRILLESTOCK: " + result.Error);
      return;
    }
    std::vector<bool> inStock(fCodes.size(), false);
    for (const std::string& code : Split(result.Reply, ';')) {
      const auto place = fPlaces.find(code);
      if (place != fPlaces.end()) inStock[place->second] = true;
    }
    int wrong = 0;
    for (size_t i = 0; i < fCodes.size(); ++i) {
      const std::string served = inStock[i] ? "oui" : "non";
      TArticleModel& a = fModel[i];
      if (a.StockStates.count(served) == 0 && ++wrong <= 5) {
        Fail(When + ": article " + fCodes[i] + " is " + (inStock[i] ? "" : "not ") +
             "in stock, against its answered scan");
      }
      a.StockStates = {served};
    }
    fTally.Checked += fScansToCheck;
    fScansToCheck = 0;
  }

  void CheckAtStart(int Round, bool Stock) {
    const std::string when = Round < fOptions.Rounds ? "round " + std::to_string(Round) : "the end";
    std::vector<size_t> articles(fLastTouched.begin(), fLastTouched.end());
    for (int i = 0; i < kOlderChecked && !fEverTouched.empty(); ++i) {
      articles.push_back(fEverTouched[fRandom() % fEverTouched.size()]);
    }
    std::sort(articles.begin(), articles.end());
    articles.erase(std::unique(articles.begin(), articles.end()), articles.end());
    CheckArticles(when, articles);
    CheckStats(when);
    if (Stock) CheckStock(when);
    fTally.Checked += fToCheck;
    fToCheck = 0;
  }

  // ---- A round ----

  bool RunRound(int Round) {
    const std::string when = "round " + std::to_string(Round);
    if (!StartServer(Round)) return false;
    fDates.insert(e2e::LocalToday("%d/%m/%Y"));
    const size_t failuresBefore = fTally.Failures.size();
    CheckAtStart(Round, Round > 0 && Round % kStockCheckEvery == 0);

    // The plan, drawn before anything runs.
    const auto draw = fRandom() % 10;
    const TKillPlan plan = draw < 6   ? TKillPlan::AfterReplies
                           : draw < 8 ? TKillPlan::AtCheckpointFile
                           : draw < 9 ? TKillPlan::AfterStatsReply
                                      : TKillPlan::WhileStatsHandled;
    const int killAfter = static_cast<int>(fRandom() % 41);
    // Within a send step (20 ms) for a burst; within the checkpoint's
    // writing (and a little past it) or the update's handling otherwise.
    const double share = std::uniform_real_distribution<double>(0, 1)(fRandom);
    const int delayUs = plan == TKillPlan::AfterReplies ? static_cast<int>(share * 20000)
                        : plan == TKillPlan::WhileStatsHandled
                            ? static_cast<int>(share * 1000.0 * fStatsMs)
                            : static_cast<int>(share * 1200.0 * fCheckpointMs);
    std::vector<uint32_t> tillSeeds;
    for (int t = 0; t < kTills; ++t) tillSeeds.push_back(static_cast<uint32_t>(fRandom()));
    const bool withStats = plan != TKillPlan::AfterReplies;
    const std::vector<int> updates =
        withStats ? NewStatsRequests(kMostStatsUpdates) : std::vector<int>();

    TRoundLine line;
    line.Port = fPort;
    line.Round = Round;
    TStatsSender stats;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < fTills.size(); ++t) {
      threads.emplace_back([&, t] { fTills[t]->Run(line, fModel, fCodes, tillSeeds[t]); });
    }
    if (withStats) threads.emplace_back([&] { stats.Run(line, fCodes, fStats, updates); });

    // Waits for the moment the plan names, the output read meanwhile; false
    // when the server ended by itself.
    const Clock::time_point began = Clock::now();
    bool alive = true;
    const auto waitFor = [&](auto&& Ready, int TimeoutMs) {
      while (!Ready() && MsSince(began) < TimeoutMs) {
        if (Server().WaitForExit(0)) {
          alive = false;
          return;
        }
        Server().WaitForStderr("", 0);  // takes in the output, so that no pipe fills
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    };
    switch (plan) {
      case TKillPlan::AfterReplies:
        waitFor([&] { return line.Replies >= killAfter; }, 20000);
        break;
      case TKillPlan::AtCheckpointFile:
        waitFor([&] { return TemporaryOf(fData, "Articles.xml"); }, 60000);
        break;
      case TKillPlan::AfterStatsReply: waitFor([&] { return stats.Replies > 0; }, 60000); break;
      case TKillPlan::WhileStatsHandled: waitFor([&] { return stats.SentWhole > 0; }, 60000); break;
    }
    if (alive) std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    const bool stillAlive = alive && !Server().WaitForExit(0);
    Server().Kill();
    line.Killed = true;
    for (std::thread& t : threads) t.join();
    if (!stillAlive) {
      Fail(when + ": the server ended by itself (status " + std::to_string(Server().ExitStatus()) +
           "): " + Server().Stderr());
    }
    CheckStderr(when);

    // What the kill met.
    const bool catalogueFile = TemporaryOf(fData, "Articles.xml");
    const bool logFile = TemporaryOf(fData, "Articles.wal");
    const char* met = "a burst";
    if (catalogueFile) {
      ++fTally.CheckpointKills;
      met = "a checkpoint (file)";
    } else if (logFile) {
      ++fTally.LogRestartKills;
      met = "a checkpoint (log)";
    } else {
      ++fTally.BurstKills;
    }
    if (withStats) ++fTally.AimedAtCheckpoint;

    // The model takes what was answered; the rest is on its way.
    fLastTouched.clear();
    int answered = 0, unanswered = 0;
    for (const auto& till : fTills) {
      for (const std::string& problem : till->Problems()) Fail(when + ": " + problem);
      for (const auto& [change, ok] : till->Sent()) {
        TArticleModel& a = fModel[change.Article];
        (ok ? answered : unanswered) += 1;
        if (change.Kind == TKind::Scan || change.Kind == TKind::StockScan) {
          const std::string state = change.Kind == TKind::Scan ? "non" : "oui";
          a.ScanSent = true;
          if (ok) {
            a.StockStates = {state};
            a.ScanAnswered = true;
            ++fScansToCheck;
          } else {
            a.StockStates.insert(state);
          }
          continue;
        }
        if (!a.Touched) fEverTouched.push_back(change.Article);
        a.Touched = true;
        fLastTouched.insert(change.Article);
        if (ok) {
          Apply(a, change);
          a.Pending.reset();
          ++fToCheck;
        } else {
          a.Pending = change;
        }
      }
    }
    if (withStats) {
      if (!stats.Problem.empty()) Fail(when + ": " + stats.Problem);
      if (stats.Answered != 0) fStats.Answered = stats.Answered;
      fToCheck += stats.Replies;
      answered += stats.Replies;
      fTally.StatsSentAgain += stats.SentAgain;
      if (stats.OnItsWay != 0) {
        fStats.Pending = stats.OnItsWay.load();
        ++unanswered;
      }
    }
    fTally.Answered += answered;
    fTally.Unanswered += unanswered;
    ++fTally.Rounds;
    char moment[64];
    std::snprintf(moment, sizeof moment, "%s +%.1f ms",
                  plan == TKillPlan::AfterReplies
                      ? ("after " + std::to_string(killAfter) + " ok").c_str()
                      : PlanName(plan),
                  delayUs / 1000.0);
    std::printf("round %3d  start %.2f s  kill %-26s met %-22s %3d ok, %2d unanswered%s\n", Round,
                fLastStart, moment, met, answered, unanswered,
                fTally.Failures.size() > failuresBefore ? "  FAILED" : "");
    std::fflush(stdout);
    return true;
  }

  // ---- The end ----

  // A start on what the last kill left, its checks, a clean stop; then the
  // file must hold every answered change, and the log nothing but its header.
  void Finish() {
    if (!StartServer(fOptions.Rounds)) return;
    CheckAtStart(fOptions.Rounds, true);
    fDates.insert(e2e::LocalToday("%d/%m/%Y"));
    if (!StopServer("the final stop")) return;

    std::vector<TSavedArticle> saved;
    const std::string problem =
        IndexCatalogue(testing::ReadWholeFile(fData / "Articles.xml"), fPlaces, saved);
    if (!problem.empty()) {
      Fail("the final file: " + problem);
      return;
    }
    const std::set<size_t> sentinels(fStats.Sentinels[fStats.Answered].begin(),
                                     fStats.Sentinels[fStats.Answered].end());
    const std::string sales = std::to_string(kYearSalesBase + fStats.Answered);
    std::set<std::string> added;
    int wrong = 0;
    const auto wrongArticle = [&](size_t I, const std::string& What) {
      if (++wrong <= 10) Fail("the final file: article " + fCodes[I] + " " + What);
    };
    for (size_t i = 0; i < fCodes.size(); ++i) {
      const TArticleModel& a = fModel[i];
      const TSavedArticle& s = saved[i];
      if (s.Designation != e2e::XmlText(a.Designation)) {
        wrongArticle(i, "holds \"" + s.Designation + "\", answered \"" + a.Designation + "\"");
      }
      if (BarcodeSet(s.Barcodes) != a.Barcodes) {
        wrongArticle(i, "holds the barcodes \"" + s.Barcodes + "\" against those answered");
      }
      if (a.StockStates.count(s.InStock) == 0) {
        wrongArticle(i, "holds en_stock " + s.InStock + " against its answered scan");
      }
      const bool scannedToday = fDates.count(s.LastScan) > 0;
      if (a.ScanAnswered ? !scannedToday
                         : !(s.LastScan == fOriginal[i].LastScan || (a.ScanSent && scannedToday))) {
        wrongArticle(i, "holds the last scan " + s.LastScan);
      }
      if (s.YearSales != (sentinels.count(i) ? sales : "0")) {
        wrongArticle(i, "holds " + s.YearSales + " sales for the year, the update " +
                            std::to_string(fStats.Answered) + " gave " +
                            (sentinels.count(i) ? sales : "0"));
      }
      for (const std::string& b : a.Barcodes) {
        if (BarcodeSet(fOriginal[i].Barcodes).count(b) == 0) added.insert(fCodes[i] + ";" + b);
      }
    }
    // The barcode history: one line for each barcode added, once.
    std::map<std::string, int> lines;
    for (std::string& l : Split(testing::ReadWholeFile(fData / "NewBarCodes.txt"), '\n')) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (!l.empty()) ++lines[l];
    }
    for (const std::string& b : added) {
      if (lines[b] != 1) {
        Fail("the barcode history holds \"" + b + "\" " + std::to_string(lines[b]) + " times");
      }
    }
    for (const auto& [l, count] : lines) {
      if (added.count(l) == 0) Fail("the barcode history holds \"" + l + "\", never kept");
    }
    if (!e2e::HoldsOnlyItsHeader(testing::ReadWholeFile(fData / "Articles.wal"))) {
      Fail("the log holds more than its header after the clean stop");
    }
    if (TemporaryOf(fData, "Articles.xml") || TemporaryOf(fData, "Articles.wal")) {
      Fail("a temporary file is left beside the catalogue after the clean stop");
    }
    std::printf("final file: %zu articles, %zu barcodes added, statistics of update %d; log: %s\n",
                fCodes.size(), added.size(), fStats.Answered,
                e2e::HoldsOnlyItsHeader(testing::ReadWholeFile(fData / "Articles.wal"))
                    ? "its header only"
                    : "NOT EMPTY");
  }

  void PrintSummary(double Seconds) {
    std::printf("\nkill_stress %d articles, seed %u\n", fOptions.Articles, fOptions.Seed);
    std::printf("rounds: %d of %d\n", fTally.Rounds, fOptions.Rounds);
    std::printf(
        "kills during a checkpoint: %d writing the file, %d starting the log again "
        "(%d rounds aimed at one)\n",
        fTally.CheckpointKills, fTally.LogRestartKills, fTally.AimedAtCheckpoint);
    std::printf("kills during bursts: %d\n", fTally.BurstKills);
    std::printf(
        "acknowledged changes checked: %lld of %lld answered (%lld more sent and not "
        "answered), all again in the final file\n",
        fTally.Checked, fTally.Answered, fTally.Unanswered);
    std::printf("torn last frames dropped at a start: %d\n", fTally.TornTails);
    std::printf("statistics updates sent again, a part dropped by the server's full socket: %d\n",
                fTally.StatsSentAgain);
    std::printf("starts: %d, %.2f s on average, slowest %.2f s\n", fTally.Starts,
                fTally.StartSeconds / std::max(fTally.Starts, 1), fTally.SlowestStart);
    std::printf("failures: %zu\n", fTally.Failures.size());
    std::printf("total time: %.1f s\n", Seconds);
  }

  TOptions fOptions;
  std::mt19937 fRandom;
  testing::TTempDir fDir;
  fs::path fData;
  std::unique_ptr<e2e::TServerProcess> fServer;
  uint16_t fPort = 0;
  std::vector<std::string> fCodes;
  std::unordered_map<std::string, size_t> fPlaces;
  std::vector<TSavedArticle> fOriginal;
  std::vector<TArticleModel> fModel;
  TStatsModel fStats;
  int fStatsRequests = 0;
  std::vector<std::unique_ptr<TTill>> fTills;
  std::set<size_t> fLastTouched;
  std::vector<size_t> fEverTouched;
  std::set<std::string> fDates;  // the days the run saw
  long long fToCheck = 0, fScansToCheck = 0;
  int fStatsMs = 1, fCheckpointMs = 1;
  double fLastStart = 0;
  TTally fTally;
};

bool ParseOptions(int argc, char** argv, TOptions& Options) {
  std::vector<std::string> positional;
  bool seeded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      Options.Seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
      seeded = true;
    } else if (!arg.empty() && arg[0] != '-') {
      positional.push_back(arg);
    } else {
      return false;
    }
  }
  if (positional.size() > 2) return false;
  if (!positional.empty()) Options.Articles = std::atoi(positional[0].c_str());
  if (positional.size() > 1) Options.Rounds = std::atoi(positional[1].c_str());
  if (!seeded) Options.Seed = std::random_device{}();
  // Room for every till's two kinds of articles, and a sentinel apart.
  return Options.Articles >= 16 * kTills && Options.Rounds >= 0;
}

}  // namespace
}  // namespace vorelan::bench

int main(int argc, char** argv) {
  using namespace vorelan::bench;
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: kill_stress [ARTICLES [ROUNDS]] [--seed N]\n");
    return 2;
  }
  std::printf("kill_stress: %d articles, %d rounds, seed %u (--seed %u replays its draws)\n",
              options.Articles, options.Rounds, options.Seed, options.Seed);
  std::printf("server: %s\n", vorelan::e2e::ServerPath().c_str());
  std::fflush(stdout);
  TKillStress stress(options);
  return stress.Run();
}
