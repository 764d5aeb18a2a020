// The daily backups when one call of the file system fails: what is said,
// the catalogue and the backups already kept untouched, and the next day's
// backup doing what this one could not. On every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/server/catalogue_backups.h"
#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/form_harness.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {
namespace {

const std::string kCatalogue = "<articles>the catalogue about to be replaced</articles>";

// The names in Folder, sorted: temporaries and all.
std::vector<std::string> NamesIn(const std::filesystem::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
    names.push_back(Utf8Name(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CatalogueBackupFaults, AFailedCallIsSaidLosesNothingAndTheNextDayDoesTheWork) {
  const std::string old1 = "Articles-2024-03-01.xml";
  const std::string old2 = "Articles-2024-03-02.xml";
  const std::string day1 = "Articles-2024-03-10.xml";
  const std::string day2 = "Articles-2024-03-11.xml";
  const struct Case {
    const char* Name;
    std::vector<TCallKind> Failed;  // the first call of each kind fails
    std::string Problem;            // the start of what day 1 answers; "" for nothing
    std::string About;              // the backup it names, followed by the reason
    std::vector<std::string> AfterDay1, AfterDay2;
  } cases[] = {
      {"the folder",
       {TCallKind::MakeFolderLike},
       "TCatalogueBackups : sauvegarde du jour impossible : ",
       day1,
       {old1, old2},
       {old2, day2}},
      // A link refused is a copy: nothing to say.
      {"the link", {TCallKind::Link}, "", "", {old2, day1}, {day1, day2}},
      {"the link, then the copy's temporary",
       {TCallKind::Link, TCallKind::CreateTemporary},
       "TCatalogueBackups : sauvegarde du jour impossible : ",
       day1,
       {old1, old2},
       {old2, day2}},
      {"the link, then the copy's rename",
       {TCallKind::Link, TCallKind::Rename},
       "TCatalogueBackups : sauvegarde du jour impossible : ",
       day1,
       {old1, old2},
       {old2, day2}},
      // A folder that cannot be read has nothing to remove, and says nothing.
      {"the listing", {TCallKind::ListFolder}, "", "", {old1, old2, day1}, {day1, day2}},
      {"the removal",
       {TCallKind::Remove},
       "TCatalogueBackups : ancienne sauvegarde non supprimée : ",
       old1,
       {old1, old2, day1},
       {day1, day2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string catalogue = Utf8Name(dir / "Articles.xml");
    const std::string folder = Utf8Name(dir / "Backups");
    WriteWholeFile(dir / "Articles.xml", kCatalogue);
    std::filesystem::create_directory(dir / "Backups");
    WriteWholeFile(dir / "Backups" / old1, "day 1");
    WriteWholeFile(dir / "Backups" / old2, "day 2");
    TFaultyFileSystem files;
    TClock clock;
    TCatalogueBackups backups(clock, folder);
    backups.SetFileSystem(files);
    backups.SetDays(2);

    clock.SetFixed(LocalTime(2024, 3, 10, 9, 0));
    for (const TCallKind kind : c.Failed) files.FailCall(0, OfKind(kind));
    const std::string problem = backups.BeforeReplace(catalogue);
    const std::vector<TCall> calls = files.Log();
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](const TCall& Call) { return Call.Failed; }),
        static_cast<std::ptrdiff_t>(c.Failed.size()));
    if (c.Problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_EQ(problem.rfind(c.Problem, 0), 0u) << problem;
      const std::string named = folder + "/" + c.About + " ";
      EXPECT_EQ(problem.find(named), c.Problem.size()) << problem;
      EXPECT_GT(problem.size(), c.Problem.size() + named.size()) << problem;
    }
    EXPECT_EQ(NamesIn(dir / "Backups"), c.AfterDay1);
    EXPECT_EQ(ReadWholeFile(dir / "Articles.xml"), kCatalogue);
    EXPECT_EQ(ReadWholeFile(dir / "Backups" / old2), "day 2");
    if (std::find(c.AfterDay1.begin(), c.AfterDay1.end(), day1) != c.AfterDay1.end()) {
      EXPECT_EQ(ReadWholeFile(dir / "Backups" / day1), kCatalogue);
    }

    // Later the same day: tried once a day, nothing more.
    EXPECT_EQ(backups.BeforeReplace(catalogue), "");
    clock.SetFixed(LocalTime(2024, 3, 11, 9, 0));
    EXPECT_EQ(backups.BeforeReplace(catalogue), "");
    EXPECT_EQ(NamesIn(dir / "Backups"), c.AfterDay2);
    EXPECT_EQ(ReadWholeFile(dir / "Backups" / day2), kCatalogue);
  }
}

// The window hands its file system to the backups: a failure there is the
// operator's warning, the checkpoint goes on, and the next day has its backup.
TEST(CatalogueBackupFaults, TheWindowsBackupsGoThroughItsFileSystem) {
  MessageCapture messages;
  TFaultyFileSystem files;  // outlives the window, which writes at its close
  TFormHarness harness;
  harness.Files = &files;
  harness.WriteData("Articles.xml",
                    CatalogueText({ArticleText("3400930000001", "<designation>A</designation>")}));
  std::string reason;
  ASSERT_TRUE(harness.Start(reason, LocalTime(2024, 3, 10, 9, 0))) << reason;
  TArticles_Form& form = *harness.Form;
  const std::string entete = Entete("3400930000001");
  const std::string before = ReadWholeFile(harness.Dir / "Data/Articles.xml");

  files.FailCall(0, OfKind(TCallKind::MakeFolderLike));
  form.Catalogue().Store().Put(entete + ".designation=B");
  EXPECT_TRUE(form.SaveCatalogue());
  ASSERT_EQ(messages.Warnings().size(), 1u);
  EXPECT_NE(messages.Warnings()[0].find("sauvegarde du jour impossible"), std::string::npos)
      << messages.Warnings()[0];
  EXPECT_NE(ReadWholeFile(harness.Dir / "Data/Articles.xml").find(">B<"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(harness.Dir / "Data/Backups"));

  form.Clock().SetFixed(LocalTime(2024, 3, 11, 9, 0));
  const std::string dayBefore = ReadWholeFile(harness.Dir / "Data/Articles.xml");
  form.Catalogue().Store().Put(entete + ".designation=C");
  EXPECT_TRUE(form.SaveCatalogue());
  EXPECT_EQ(ReadWholeFile(harness.Dir / "Data/Backups/Articles-2024-03-11.xml"), dayBefore);
  EXPECT_NE(dayBefore, before);
  EXPECT_EQ(messages.Warnings().size(), 1u);
}

}  // namespace
}  // namespace vorelan::testing
