// Every report a client's request can cause, by the dispatcher, the article
// operations or the communicator, is written within its kind's limit: a
// burst a minute in full, in the trace and (for errors, with no window to
// show them) on stderr, and the rest counted and said in one line when the
// minute ends. A kind is one report's fixed text, whatever values follow it
// and whoever sent the request.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "log/lreport_limiter.h"
#include "net/lcommunicator_unit.h"
#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::testing {
namespace {

// More than a burst of each kind within one minute.
constexpr int kSent = CONST_REPORT_BURST + 5;

const std::string kEditor = "10.0.0.2";
const std::string kReader = "10.0.0.3";

// One kind of report and how a client causes one more of it.
struct TClientCausedReport {
  // The fixed text of the kind, which its summary begins with.
  std::string Kind;
  TReportLevel Level;
  // Sends the request that makes the i-th report of the kind (and maybe
  // reports of other kinds too, not counted here).
  std::function<void(int i)> Send;
  // What each report of the kind holds, when it is not Kind itself (the
  // kind's text stands for a value in the middle).
  std::string Shows = "";
};

// The lines of a text that hold Part, summaries left out.
int LinesHolding(const std::vector<std::string>& Lines, const std::string& Part) {
  int count = 0;
  for (const std::string& line : Lines) {
    if (line.find(Part) != std::string::npos &&
        line.find(CONST_REPORTS_SUPPRESSED) == std::string::npos) {
      ++count;
    }
  }
  return count;
}

std::vector<std::string> LinesOf(const TMemo& Memo) {
  std::vector<std::string> lines;
  for (int i = 0; i < Memo.Count(); ++i) lines.push_back(Memo.Line(i));
  return lines;
}

std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = Text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(Text.substr(begin, end - begin));
  }
  return lines;
}

int Count(const std::vector<std::string>& Lines, const std::string& Line) {
  int count = 0;
  for (const std::string& l : Lines) count += l == Line;
  return count;
}

// Sends kSent reports of the case's kind within a minute, then ends the
// minute: ten are written in full, the other five are said in one summary.
// Errors (printed on stderr, as headless) show there alike; the other levels
// never reach stderr.
void ExpectLimited(const TClientCausedReport& c, MessageCapture& Messages,
                   const std::function<void()>& EndMinute) {
  SCOPED_TRACE(c.Kind);
  // Whatever earlier requests left counted is summarised and forgotten.
  EndMinute();
  Messages.Clear();
  const std::string shows = c.Shows.empty() ? c.Kind : c.Shows;
  std::string kind = c.Kind;
  while (!kind.empty() && kind.back() == ' ') kind.pop_back();
  const std::string summary = kind + " 5 " + CONST_REPORTS_SUPPRESSED;

  ::testing::internal::CaptureStderr();
  for (int i = 0; i < kSent; ++i) c.Send(i);
  const std::vector<std::string> burst = LinesOf(Messages.Trace());
  EndMinute();
  const std::vector<std::string> printed = LinesOf(::testing::internal::GetCapturedStderr());
  const std::vector<std::string> trace = LinesOf(Messages.Trace());

  EXPECT_EQ(LinesHolding(burst, shows), CONST_REPORT_BURST);
  EXPECT_EQ(Count(burst, summary), 0);  // the minute is not over
  EXPECT_EQ(LinesHolding(trace, shows), CONST_REPORT_BURST);
  EXPECT_EQ(Count(trace, summary), 1);
  const bool onStderr = c.Level == TReportLevel::Error;
  EXPECT_EQ(LinesHolding(printed, shows), onStderr ? CONST_REPORT_BURST : 0);
  EXPECT_EQ(Count(printed, summary), onStderr ? 1 : 0);
}

class ClientReportsTest : public ArticleFormTest {
 protected:
  void SetUp() override {
    CodeA = ValidCip13("340093000001");
    CodeAbsent = ValidCip13("340093000009");
    Harness.WriteData("Parametres.ini",
                      "[general]\nArticlesServerPort=0\nEditingClients=" + kEditor + "\n");
    // B lacks its designation and its one-year counter (the grids and the
    // statistics list say their columns differ), and its reassignment date
    // names no day (the stock list says it leaves it in stock).
    Start(CatalogueText(
        {ArticleText(CodeA,
                     "<designation>DOLIPRANE 500MG CPR 16</designation><prix_achat>1,20</"
                     "prix_achat><prix_vente>2,18</prix_vente><coeff>1,8</coeff><poids>5</poids>"
                     "<code_barre>-</code_barre><stats><nb_fact>12</nb_fact><depuis_un_an>5</"
                     "depuis_un_an></stats>"),
         ArticleText("B",
                     "<prix_achat>1,00</prix_achat><prix_vente>2,00</prix_vente>"
                     "<code_barre>-</code_barre><stats><en_stock>oui</en_stock>"
                     "<reaffecte_le>35/01/2024</reaffecte_le></stats>")}));
    const auto clock = [this] { return now; };
    Form->SetReportClock(clock);
    Form->Communicator()->SetReportClock(clock);
    // A communicator on its own, for what the server's handler never does:
    // fail on a request, or answer a keyword too long to send back.
    Handling = std::make_unique<TServerCommunicator>(
        &HandlingUdp, Harness.Timers, 7001,
        [](const std::string& TheId, const std::string&, const std::string&, uint16_t) {
          if (TheId == "THROW") throw std::runtime_error("boom");
          return std::string();
        });
    Handling->SetReportClock(clock);
    Bare = std::make_unique<TServerCommunicator>(&BareUdp, Harness.Timers, 7002, nullptr);
    Bare->SetReportClock(clock);
    // Errors printed on stderr, as the server without windows prints them.
    M->SetErrorBoxHook(nullptr);
  }

  // The request Datagram from Client, through the server's port.
  void Request(const std::string& Datagram, const std::string& Client = kEditor) {
    Harness.Udp.Deliver(Datagram, Client, 5000);
  }

  // The minute is over: the minute's timer and the communicators' second
  // timer see it.
  void EndMinute() {
    Harness.RunDisk();
    now += CONST_REPORT_SUMMARY_PERIOD;
    Form->Timer2Timer();
    Form->Communicator()->CheckConnexion();
    Handling->CheckConnexion();
    Bare->CheckConnexion();
  }

  // Requests from Client, whose share of the send queue is full after the
  // second (the first leaves at once) and who may have one more waiting,
  // until one is dropped; then the queue drains and the one waiting is
  // handled.
  void FloodWhileTheShareIsFull(const std::string& Client) {
    TServerCommunicator& comm = *Form->Communicator();
    const TSendQueueLimits usualSend = comm.SendQueueLimits();
    const TRequestQueueLimits usualWaiting = comm.RequestQueueLimits();
    TSendQueueLimits limits = usualSend;
    limits.MaxDatagramsPerAddress = 1;
    comm.SetSendQueueLimits(limits);
    comm.SetRequestQueueLimits({1, usualWaiting.MaxBytesPerAddress, usualWaiting.MaxBytes});
    const uint64_t dropped = comm.DroppedRequests();
    for (int k = 0; k < 100 && comm.DroppedRequests() == dropped; ++k) {
      Request("RECHERCHEARTICLE;" + std::string(200, 'r'), Client);
    }
    for (int steps = 0; steps < 1000 && (comm.QueuedDatagrams() > 0 || comm.WaitingRequests() > 0 ||
                                         !comm.PendingDatagram().Text.empty());
         ++steps) {
      Harness.Timers.Advance(CONST_SEND_STEP_MS);
    }
    comm.SetSendQueueLimits(usualSend);
    comm.SetRequestQueueLimits(usualWaiting);
  }

  std::string CodeA, CodeAbsent;
  std::chrono::steady_clock::time_point now{};
  FakeUDPComponent HandlingUdp, BareUdp;
  std::unique_ptr<TServerCommunicator> Handling, Bare;
};

TEST_F(ClientReportsTest, EachKindIsWrittenTenTimesAMinuteAndTheRestCounted) {
  const auto n = [](int i) { return std::to_string(i); };
  const std::string update = "UPDATEARTICLE;" + CodeA + ";";
  const std::string goodDesignation = "DOLIPRANE 500MG CPR 16;";
  const std::string unstorable = "(UTF-8 invalide ou caractere interdit en XML) :";
  const std::vector<TClientCausedReport> cases{
      // The dispatcher.
      {"Vorelan_Server.onReceiveArticles : Id non reconnu :", TReportLevel::Error,
       [&](int i) { Request("FOO" + n(i) + ";x"); }},
      {CONST_REFUSED_EDIT_REPORT, TReportLevel::Warning,
       [&](int) { Request("DELETEARTICLE;" + CodeA, kReader); }},
      // Article editing.
      {"TArticles_Form.UpdateArticle : il faut 7 champs", TReportLevel::Error,
       [&](int) { Request(update + goodDesignation + "1,20;2,18;1,8;5"); }},
      {"Vorelan_Server.UpdateArticle : texte refuse " + unstorable, TReportLevel::Warning,
       [&](int) { Request(update + "DOLI\x01PRANE;1,20;2,18;1,8;5;-"); }},
      {"Vorelan_Server.UpdateArticle : code CIP non conforme :", TReportLevel::Warning,
       [&](int i) { Request("UPDATEARTICLE;X" + n(i) + ";" + goodDesignation + "1;2;2;5;-"); }},
      {"Vorelan_Server.UpdateArticle : Designation de longueur inadéquate :", TReportLevel::Warning,
       [&](int) { Request(update + "ABC;1,20;2,18;1,8;5;-"); }},
      {"Vorelan_Server.UpdateArticle : mauvais prix d'achat :", TReportLevel::Error,
       [&](int i) { Request(update + goodDesignation + "x" + n(i) + ";2,18;1,8;5;-"); }},
      {"Vorelan_Server.UpdateArticle : mauvais prix de vente :", TReportLevel::Error,
       [&](int) { Request(update + goodDesignation + "1,20;x;1,8;5;-"); }},
      {"Vorelan_Server.UpdateArticle : mauvais coefficient :", TReportLevel::Error,
       [&](int) { Request(update + goodDesignation + "1,20;2,18;x;5;-"); }},
      {"Vorelan_Server.UpdateArticle : mauvais poids :", TReportLevel::Error,
       [&](int) { Request(update + goodDesignation + "1,20;2,18;1,8;x;-"); }},
      {"Vorelan_Server.UpdateArticle : Longueur de Code Barre inadéquate :", TReportLevel::Warning,
       [&](int) { Request(update + goodDesignation + "1,20;2,18;1,8;5;" + std::string(61, '1')); }},
      {"TArticles_Form.DeleteArticle: bad code :", TReportLevel::Error,
       [&](int) { Request("DELETEARTICLE;"); }},
      // Barcodes and CIP13 codes.
      {"TArticles_Form.AddBarCode: Bad field number", TReportLevel::Error,
       [&](int) { Request("ADDBARCODE;" + CodeA); }},
      {"TArticles_Form.AddCip13 : Bad field number", TReportLevel::Error,
       [&](int) { Request("ADDCIP13;" + CodeA + ";1;2"); }},
      {"Vorelan_Server.AddBarCode : texte refuse " + unstorable, TReportLevel::Warning,
       [&](int) { Request("ADDBARCODE;" + CodeA + ";340\x01"); }},
      {"Vorelan_Server.AddCip13 : texte refuse " + unstorable, TReportLevel::Warning,
       [&](int) { Request("ADDCIP13;" + CodeA + ";340093000001\xE8"); }},
      {"Vorelan_Server.AddBarCode : mauvais code CIP :", TReportLevel::Warning,
       [&](int i) { Request("ADDBARCODE;BAD" + n(i) + ";123"); }},
      {"Vorelan_Server.AddCip13 : mauvais code CIP :", TReportLevel::Warning,
       [&](int) { Request("ADDCIP13;BAD;3400930000017"); }},
      {"Vorelan_Server.AddBarCode : Longueur de Code Barre inadéquate :", TReportLevel::Error,
       [&](int) { Request("ADDBARCODE;" + CodeA + ";" + std::string(61, '1')); }},
      {"Vorelan_Server.AddBarCode : erreur, article inexistant : ", TReportLevel::Error,
       [&](int) { Request("ADDBARCODE;" + CodeAbsent + ";123"); }},
      {"Vorelan_Server.AddCip13 : Longueur de Cip13 inadéquate :", TReportLevel::Error,
       [&](int) { Request("ADDCIP13;" + CodeA + ";123"); }},
      {"Vorelan_Server.AddCip13 : erreur, article inexistant : ", TReportLevel::Error,
       [&](int) { Request("ADDCIP13;" + CodeAbsent + ";3400930000017"); }},
      {"Ajout CIP13", TReportLevel::Mess,
       [&](int i) { Request("ADDCIP13;" + CodeA + ";34009300000" + (i < 10 ? "0" : "") + n(i)); }},
      // Grids, statistics and stock: B's missing values, at each request.
      {"Vorelan_Server.FirstLoadGrilleArticles:pb de décompte de champs. Grille corrompue. "
       "Tailles : ",
       TReportLevel::Error,
       [&](int i) { Request(i % 2 == 0 ? "GRILLEARTICLES;" : "GRILLEARTICLESPOUREXTRACTEUR;"); }},
      {"Vorelan_Server.BuildGrilleArticlesPourProd:pb de décompte de champs. Grille corrompue. "
       "Tailles : ",
       TReportLevel::Error, [&](int) { Request("GRILLEARTICLESTELSUN;"); }},
      {"Vorelan_Server.BuildGrilleArticlesPourOrvine:pb de décompte de champs. Grille corrompue. "
       "Tailles : ",
       TReportLevel::Error, [&](int) { Request("GRILLEARTICLESORVINE;"); }},
      {"Vorelan_Server.BuildGrilleArticlesPourSite : pb de décompte de champs. Grille corrompue. "
       "Tailles : ",
       TReportLevel::Error, [&](int) { Request("GRILLEARTICLESSITE;"); }},
      {"TArticles_Form.BuildStatsArticles: pb de structure nb code", TReportLevel::Error,
       [&](int) { Request("STATSARTICLES;"); }},
      {"TArticles_Form.BuildStockArticles : date de reaffectation invalide, article laisse en "
       "stock :",
       TReportLevel::Mess, [&](int) { Request("GRILLESTOCK;"); }},
      // A till further behind than the update journal keeps, each from its
      // own address: the deletions made meanwhile (here by hand) are too old
      // for its reload.
      {"TGrilleUpdatesList.TakeUpdates: suppressions trop anciennes non transmises a :",
       TReportLevel::Warning,
       [&](int i) {
         TGrilleUpdatesList& lists = Form->Catalogue().GrilleArticlesUpdates;
         TGrilleUpdatesList::TLimits small;
         small.MaxPending = 1;
         small.MaxDeletions = 1;
         lists.SetLimits(small);
         const std::string till = "10.0.1." + n(i);
         Request("UPDATEGRILLEARTICLES;", till);
         lists.AppendDeletion("Z1");
         lists.AppendDeletion("Z2");
         Request("UPDATEGRILLEARTICLES;", till);
         lists.SetLimits({});
       }},
      // The communicator: malformed parts, requests it cannot keep, replies
      // it cannot send.
      {"TServerCommunicator.OnRe: 2eme Champ :", TReportLevel::Error,
       [&](int i) { Request("partiel;" + n(10 + i) + ";2;X;a"); }},
      {"TServerCommunicator.OnRe: 3eme Champ :", TReportLevel::Error,
       [&](int) { Request("partiel;1;0;X;a"); }},
      {"TServerCommunicator.OnRe: file des requetes pleine pour <adresse>, requete abandonnee :",
       TReportLevel::Warning, [&](int) { FloodWhileTheShareIsFull("10.0.0.7"); },
       "TServerCommunicator.OnRe: file des requetes pleine pour 10.0.0.7:5000, requete "
       "abandonnee : RECHERCHEARTICLE"},
      {"TServerCommunicator.SendWithLengthManagement: datagramme trop long, reponse abandonnee "
       "pour :",
       TReportLevel::Warning,
       [&](int) {
         const std::string id(70000, 'I');
         HandlingUdp.Deliver("partiel;1;4;" + id.substr(0, 20000), "10.0.0.1", 1);
         HandlingUdp.Deliver("partiel;2;4;-;" + id.substr(20000, 20000), "10.0.0.1", 1);
         HandlingUdp.Deliver("partiel;3;4;-;" + id.substr(40000, 20000), "10.0.0.1", 1);
         HandlingUdp.Deliver("partiel;4;4;-;" + id.substr(60000) + ";m", "10.0.0.1", 1);
       }},
      {"TServerCommunicator.OnRe: echec du traitement de", TReportLevel::Error,
       [&](int) { HandlingUdp.Deliver("THROW;x", "10.0.0.1", 1); }},
      {"TServerCommunicator.OnRe:fOnReceiveCallback est necessaire", TReportLevel::Error,
       [&](int) { BareUdp.Deliver("X;y", "10.0.0.1", 1); }},
  };
  for (const TClientCausedReport& c : cases) ExpectLimited(c, Messages, [this] { EndMinute(); });
}

// The one report a request makes before there is a catalogue to work on.
TEST(ClientReportsWithoutCatalogue, TheRefusalIsWrittenTenTimesAMinuteAndTheRestCounted) {
  MessageCapture messages;
  FakeUDPComponent udp;
  FakeTimerFactory timers;
  TArticles_Form form(&udp, timers);
  std::chrono::steady_clock::time_point now{};
  form.SetReportClock([&now] { return now; });
  M->SetErrorBoxHook(nullptr);
  ExpectLimited({"Vorelan_Server.onReceiveArticles : aucun catalogue charge :", TReportLevel::Error,
                 [&](int i) {
                   Dispatch(form, {i % 2 == 0 ? "INFOARTICLE" : "UPDATEARTICLE", "x", kEditor});
                 }},
                messages, [&] {
                  now += CONST_REPORT_SUMMARY_PERIOD;
                  form.Timer2Timer();
                });
}

}  // namespace
}  // namespace vorelan::testing
