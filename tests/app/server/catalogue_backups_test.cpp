// The catalogue's daily backups, with the window's clock fixed: one backup
// before the first checkpoint of a day that replaces the file, the BackupDays
// most recent kept, none with 0, and a failure that never stops the
// checkpoint.
#include "app/server/catalogue_backups.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/server/vorelan_server_unit.h"
#include "tables/lini_manager_unit.h"
#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/form_harness.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCatalogue = CatalogueText(
    {ArticleText("3400930000001", "<designation>DOLIPRANE 500MG CPR 16</designation>")});

class CatalogueBackupsTest : public ::testing::Test {
 protected:
  // Starts the window on kCatalogue with the settings given, its clock at At.
  void Start(const std::string& Settings, TClock::TTimePoint At) {
    Harness.WriteData("Parametres.ini", "[general]\r\nArticlesServerPort=0\r\n" + Settings);
    Harness.WriteData("Articles.xml", kCatalogue);
    std::string reason;
    ASSERT_TRUE(Harness.Start(reason, At)) << reason;
    Form = Harness.Form.get();
  }
  // Changes the article, then writes the file as a checkpoint does.
  void EditAndSave(const std::string& Designation) {
    Form->Catalogue().Store().Put(Entete("3400930000001") + ".designation=" + Designation);
    Form->SaveCatalogue();
  }
  // The names in Data/Backups, sorted.
  static std::vector<std::string> Backups() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("Data/Backups", error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  MessageCapture Messages;
  TFormHarness Harness;
  TArticles_Form* Form = nullptr;
};

TEST_F(CatalogueBackupsTest, FirstSaveOfEachDayKeepsTheFileItReplaces) {
  Start("", LocalTime(2024, 3, 10, 9, 0));
  const std::string first = ReadWholeFile("Data/Articles.xml");
  // Nothing changed since the start: the save writes nothing and keeps nothing.
  Form->SaveCatalogue();
  EXPECT_TRUE(Backups().empty());
  EditAndSave("A");
  EXPECT_EQ(Backups(), std::vector<std::string>{"Articles-2024-03-10.xml"});
  EXPECT_EQ(ReadWholeFile("Data/Backups/Articles-2024-03-10.xml"), first);

  // Later saves of the day leave the day's backup as it was.
  const std::string afterA = ReadWholeFile("Data/Articles.xml");
  EditAndSave("B");
  EXPECT_EQ(Backups(), std::vector<std::string>{"Articles-2024-03-10.xml"});
  EXPECT_EQ(ReadWholeFile("Data/Backups/Articles-2024-03-10.xml"), first);

  // Next day: a save with nothing to write replaces nothing and keeps nothing.
  const std::string afterB = ReadWholeFile("Data/Articles.xml");
  EXPECT_NE(afterA, afterB);
  Form->Clock().SetFixed(LocalTime(2024, 3, 11, 0, 1));
  Form->SaveCatalogue();
  EXPECT_EQ(Backups().size(), 1u);
  EditAndSave("C");
  // The file the first backup kept was written before the server's start
  // (no journal point); the second was written by a checkpoint, whose point
  // the backup keeps beside it.
  EXPECT_EQ(Backups(),
            (std::vector<std::string>{"Articles-2024-03-10.xml", "Articles-2024-03-11.point",
                                      "Articles-2024-03-11.xml"}));
  EXPECT_EQ(ReadWholeFile("Data/Backups/Articles-2024-03-11.xml"), afterB);
  EXPECT_NE(ReadWholeFile("Data/Articles.xml").find(">C<"), std::string::npos);
  EXPECT_TRUE(Messages.Warnings().empty());
}

TEST_F(CatalogueBackupsTest, OnlyTheMostRecentBackupDaysStayAndNothingElseIsTouched) {
  fs::create_directories("Data/Backups");
  const std::vector<std::string> others = {"Articles-avant-migration.xml", "notes.txt",
                                           "Articles-2024-03-01.xml.old"};
  for (const std::string& name : others) WriteWholeFile("Data/Backups/" + name, name);
  for (int day = 1; day <= 5; ++day) {
    WriteWholeFile("Data/Backups/Articles-2024-03-0" + std::to_string(day) + ".xml", "old");
  }
  Start("BackupDays=3\r\n", LocalTime(2024, 3, 10, 9, 0));
  EditAndSave("A");
  std::vector<std::string> expected = {"Articles-2024-03-04.xml", "Articles-2024-03-05.xml",
                                       "Articles-2024-03-10.xml"};
  expected.insert(expected.end(), others.begin(), others.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Backups(), expected);
  for (const std::string& name : others) EXPECT_EQ(ReadWholeFile("Data/Backups/" + name), name);
}

TEST_F(CatalogueBackupsTest, ZeroTurnsTheBackupsOff) {
  Start("BackupDays=0\r\n", LocalTime(2024, 3, 10, 9, 0));
  EditAndSave("A");
  Form->Clock().SetFixed(LocalTime(2024, 3, 11, 9, 0));
  EditAndSave("B");
  EXPECT_FALSE(fs::exists("Data/Backups"));
}

TEST_F(CatalogueBackupsTest, AFailedBackupIsReportedOnceAndTheSaveStillHappens) {
  WriteWholeFile("Data/Backups", "a file where the folder should be");
  Start("", LocalTime(2024, 3, 10, 9, 0));
  EditAndSave("A");
  ASSERT_EQ(Messages.Warnings().size(), 1u);
  EXPECT_NE(Messages.Warnings()[0].find("sauvegarde du jour impossible"), std::string::npos);
  EXPECT_NE(Messages.Warnings()[0].find("Articles-2024-03-10.xml"), std::string::npos);
  EXPECT_NE(ReadWholeFile("Data/Articles.xml").find(">A<"), std::string::npos);
  // Tried once a day: the next saves of the day say nothing more.
  EditAndSave("B");
  EXPECT_EQ(Messages.Warnings().size(), 1u);
  EXPECT_NE(ReadWholeFile("Data/Articles.xml").find(">B<"), std::string::npos);
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(CatalogueBackupsTest, MalformedSettingStopsStartUpNamingItAndItsValue) {
  for (const std::string value : {"abc", "-1", "1.5", "007", "99999999999"}) {
    SCOPED_TRACE(value);
    TFormHarness harness;
    harness.WriteData("Parametres.ini", "[general]\r\nArticlesServerPort=0\r\nBackupDays=" + value);
    harness.WriteData("Articles.xml", kCatalogue);
    std::string reason;
    EXPECT_FALSE(harness.Start(reason));
    EXPECT_NE(reason.find("BackupDays"), std::string::npos) << reason;
    EXPECT_NE(reason.find(" is " + value + ","), std::string::npos) << reason;
    EXPECT_TRUE(harness.Udp.ListenCalls().empty());
  }
}

TEST(BackupDaysSetting, AbsentIsTheDefaultAndEachNumberOfDaysIsRead) {
  TTempDir dir;
  struct Case {
    std::string settings;
    int days;
  };
  const Case cases[] = {{"", CONST_DEFAULT_BACKUP_DAYS},
                        {"BackupDays=\r\n", CONST_DEFAULT_BACKUP_DAYS},
                        {"BackupDays=0\r\n", 0},
                        {"BackupDays = 30\r\n", 30},
                        {"BackupDays=36500\r\n", 36500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteWholeFile(dir / "Parametres.ini", "[general]\r\n" + c.settings);
    MessageCapture messages;
    int days = -1;
    std::string reason;
    EXPECT_TRUE(ReadBackupDays(TIniManager((dir / "Parametres.ini").string()), days, reason))
        << reason;
    EXPECT_EQ(days, c.days);
    EXPECT_TRUE(messages.Warnings().empty());  // a setting with a default may be absent
  }
}

TEST(CatalogueBackupCopy, WithoutHardLinksTheBackupIsACopyWithTheSamePermissions) {
  // A folder on another file system than the catalogue's: no hard link.
  TTempDir dir;
  const fs::path catalogue = dir / "Articles.xml";
  WriteWholeFile(catalogue, kCatalogue);
  ::chmod(catalogue.c_str(), 0600);
  const fs::path elsewhere =
      fs::path("/dev/shm") / ("vorelan-backups-" + std::to_string(::getpid()));
  struct stat a, b;
  if (::stat("/dev/shm", &b) != 0 || ::stat(dir.Path().c_str(), &a) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system to copy to";
  }
  MessageCapture messages;
  TClock clock;
  clock.SetFixed(LocalTime(2024, 3, 10, 9, 0));
  TCatalogueBackups backups(clock, elsewhere.string());
  backups.BeforeReplace(catalogue.string());
  const fs::path backup = elsewhere / "Articles-2024-03-10.xml";
  EXPECT_EQ(ReadWholeFile(backup), kCatalogue);
  struct stat st;
  ASSERT_EQ(::stat(backup.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(messages.Warnings().empty());
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(elsewhere)) entries += !entry.path().empty();
  EXPECT_EQ(entries, 1u);  // no temporary file left
  fs::remove_all(elsewhere);
}

}  // namespace
}  // namespace vorelan::testing
