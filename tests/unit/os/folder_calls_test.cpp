// The seam's calls on names and folders, on this system: the regular files
// of a folder, a file removed, a name taken by anything, a folder made like
// another, a second name for a file. The POSIX side also checks what it makes of
// permissions and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/file_system.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ReadWholeFile;
using testing::TTempDir;
using testing::Utf8Name;
using testing::WriteWholeFile;

// Google Test builds a new fixture for each test, so each one starts with its own folder and can
// compare the whole listing with an exact list.
class FolderCallsTest : public ::testing::Test {
 protected:
  // Every name passed here is plain ASCII. The one accented name goes through u8string instead,
  // since a narrow string is not read as UTF-8 on every system.
  std::string PathOf(const std::string& Name) const { return Utf8Name(fDir / fs::path(Name)); }
  std::vector<std::string> Listed(const std::string& Folder) {
    // The list starts with an entry that is not in the folder. Were ListFolder to append instead
    // of replace, that entry would stay and fail the caller's comparison.
    std::vector<std::string> names{"left from before"};
    std::string reason;
    EXPECT_TRUE(fFiles.ListFolder(Folder, names, reason)) << reason;
    // A folder hands out its entries in no promised order, so they are sorted before being
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  TTempDir fDir;
  TFileSystem& fFiles = SystemFileSystem();
};

TEST_F(FolderCallsTest, AFolderListsItsRegularFilesOnlyAndAMissingOneFails) {
  const std::string accented = "Crème été.xml.Ab12Cd";
  WriteWholeFile(fDir / fs::path(std::u8string(accented.begin(), accented.end())), "half");
  WriteWholeFile(fDir / "Articles.xml", "whole");
  fs::create_directory(fDir / "Backups");
  WriteWholeFile(fDir / "Backups" / "inside.xml", "not directly in it");
#ifndef _WIN32
  // These three names have the same shape as the accented one, an ending of six characters, so
  // only the kind of the entry keeps them out. The first link is left out even though it leads to
  // a regular file.
  fs::create_symlink("Articles.xml", fDir / "Articles.xml.Link12");
  fs::create_symlink("nowhere", fDir / "Articles.xml.Gone12");
  ASSERT_EQ(mkfifo(PathOf("Articles.xml.Fifo12").c_str(), 0600), 0);
#endif
  EXPECT_EQ(Listed(Utf8Name(fDir.Path())), (std::vector<std::string>{"Articles.xml", accented}));
  EXPECT_TRUE(Listed(PathOf("Backups")) == std::vector<std::string>{"inside.xml"});

  std::vector<std::string> names{"stale"};
  std::string reason;
  // A failed listing must also empty the list, or a caller could take the stale names for the
  // folder's content.
  EXPECT_FALSE(fFiles.ListFolder(PathOf("missing"), names, reason));
  EXPECT_TRUE(names.empty());
  // rfind with position 0 matches only at the very start, so this checks a prefix. The next check
  // wants at least one character after the three of " : ".
  EXPECT_EQ(reason.rfind("lecture du dossier " + PathOf("missing") + " : ", 0), 0u) << reason;
  EXPECT_GT(reason.size(), reason.find(" : ") + 3) << reason;
}

TEST_F(FolderCallsTest, ARemovedFileLeavesTheListingAndASecondRemovalSaysWhy) {
  WriteWholeFile(fDir / "Articles.xml.Ab12Cd", "half");
  WriteWholeFile(fDir / "Articles.xml", "whole");
  const std::string temporary = PathOf("Articles.xml.Ab12Cd");
  std::string reason;
  EXPECT_TRUE(fFiles.Remove(temporary, reason)) << reason;
  EXPECT_EQ(Listed(Utf8Name(fDir.Path())), std::vector<std::string>{"Articles.xml"});
  EXPECT_FALSE(fFiles.NameIsTaken(temporary));
  EXPECT_FALSE(fFiles.Remove(temporary, reason));
#ifdef _WIN32
  EXPECT_EQ(reason.rfind("suppression de " + temporary + " : ", 0), 0u) << reason;
#else
  // The whole text is compared here, down to the system's message for ENOENT. On Windows that
  // message depends on the system's language, so only the prefix is checked.
  EXPECT_EQ(reason, "suppression de " + temporary + " : No such file or directory");
#endif
}

TEST_F(FolderCallsTest, ANameIsTakenByAFileAFolderOrEvenALinkToNothing) {
  WriteWholeFile(fDir / "Articles.xml", "whole");
  fs::create_directory(fDir / "Backups");
  EXPECT_TRUE(fFiles.NameIsTaken(PathOf("Articles.xml")));
  EXPECT_TRUE(fFiles.NameIsTaken(PathOf("Backups")));
  EXPECT_FALSE(fFiles.NameIsTaken(PathOf("Articles-2027-01-05.xml")));
#ifndef _WIN32
  fs::create_symlink("nowhere", fDir / "dangling");
  // The name itself counts, not what it leads to: the link takes the name while IdentityOf finds
  // no file behind it.
  EXPECT_TRUE(fFiles.NameIsTaken(PathOf("dangling")));
  TFileIdentity identity;
  EXPECT_FALSE(fFiles.IdentityOf(PathOf("dangling"), identity));
#endif
}

TEST_F(FolderCallsTest, AFolderIsMadeOnceAndNothingElseStandsInItsPlace) {
  std::string reason;
  const std::string backups = PathOf("Backups");
  ASSERT_TRUE(fFiles.MakeFolderLike(backups, Utf8Name(fDir.Path()), reason)) << reason;
  // This file shows that the second call keeps the folder and its content.
  WriteWholeFile(fDir / "Backups" / "kept.xml", "kept");
  // There already: left as it is.
  EXPECT_TRUE(fFiles.MakeFolderLike(backups, Utf8Name(fDir.Path()), reason)) << reason;
  EXPECT_EQ(ReadWholeFile(fDir / "Backups" / "kept.xml"), "kept");
  TFileIdentity identity;
  ASSERT_TRUE(fFiles.IdentityOf(backups, identity));
  EXPECT_TRUE(identity.Folder);

  WriteWholeFile(fDir / "Journal", "a file where the folder would go");
  struct TCase {
    const char* What;
    std::string Folder;
  };
  // With "no/such" the parent "no" does not exist: one level is made, not a whole path.
  const TCase cases[] = {
      {"a file in the way", PathOf("Journal")},
      {"a missing parent", Utf8Name(fDir / "no" / "such")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Cleared so that the reason from the case before cannot pass for this one's.
    reason.clear();
    EXPECT_FALSE(fFiles.MakeFolderLike(c.Folder, Utf8Name(fDir.Path()), reason));
    EXPECT_EQ(reason.rfind("création du dossier " + c.Folder + " : ", 0), 0u) << reason;
  }
  EXPECT_EQ(ReadWholeFile(fDir / "Journal"), "a file where the folder would go");
}

TEST_F(FolderCallsTest, ALinkIsASecondNameOfTheSameFileAndNeverReplacesOne) {
  WriteWholeFile(fDir / "Articles.xml", "monday");
  WriteWholeFile(fDir / "taken.xml", "taken");
  std::string reason;
  ASSERT_TRUE(fFiles.Link(PathOf("Articles.xml"), PathOf("Articles-monday.xml"), reason)) << reason;
  TFileIdentity original;
  TFileIdentity linked;
  ASSERT_TRUE(fFiles.IdentityOf(PathOf("Articles.xml"), original));
  ASSERT_TRUE(fFiles.IdentityOf(PathOf("Articles-monday.xml"), linked));
  EXPECT_TRUE(linked.SameFileAs(original));
  EXPECT_EQ(ReadWholeFile(fDir / "Articles-monday.xml"), "monday");

  // Unlike Rename, which replaces its target, Link fails on a name already taken and leaves that
  // file's content alone.
  EXPECT_FALSE(fFiles.Link(PathOf("Articles.xml"), PathOf("taken.xml"), reason));
  EXPECT_EQ(
      reason.rfind("lien de " + PathOf("Articles.xml") + " en " + PathOf("taken.xml") + " : ", 0),
      0u)
      << reason;
  EXPECT_EQ(ReadWholeFile(fDir / "taken.xml"), "taken");
  EXPECT_FALSE(fFiles.Link(PathOf("missing.xml"), PathOf("other.xml"), reason));
  EXPECT_FALSE(fFiles.NameIsTaken(PathOf("other.xml")));
}

#ifndef _WIN32
// Keeps the permission bits and drops the file type. A failed stat gives 0, which equals no mode
// expected below, so a folder that was not made fails the comparison.
mode_t ModeOf(const std::string& Name) {
  struct stat st;
  return ::stat(Name.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The umask in force while a test runs, given back at its end.
class TUmask {
 public:
  // umask sets the new mask and returns the one before in the same call. The mask belongs to the
  // whole process, hence the need to put it back.
  explicit TUmask(mode_t Mask) : fPrevious(::umask(Mask)) {}
  ~TUmask() { ::umask(fPrevious); }
  // A copy would restore the mask a second time, perhaps over one set since.
  TUmask(const TUmask&) = delete;
  TUmask& operator=(const TUmask&) = delete;

 private:
  mode_t fPrevious;
};

// mkdir takes the umask off whatever mode it is given.
TEST_F(FolderCallsTest, AFolderTakesItsModelsPermissionsOrThoseOfAnyNewFolder) {
  // Held as a local, so the old mask comes back even when an ASSERT leaves the test early.
  const TUmask mask(027);
  fs::create_directory(fDir / "model");
  // chmod ignores the umask, so the model has exactly 0711 whatever create_directory gave it.
  ASSERT_EQ(::chmod(PathOf("model").c_str(), 0711), 0);
  struct TCase {
    const char* Folder;
    std::string Model;
    mode_t Expected;
  };
  // The mask 027 takes write from the group and everything from others: 0711 becomes 0710, while
  // 0755 and 0777 both become 0750.
  const TCase cases[] = {
      {"like the model", PathOf("model"), 0711 & ~027},
      {"with a model gone", PathOf("gone"), 0755 & ~027},
      {"as any new folder", "", 0777 & ~027},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Folder);
    std::string reason;
    ASSERT_TRUE(fFiles.MakeFolderLike(PathOf(c.Folder), c.Model, reason)) << reason;
    EXPECT_EQ(ModeOf(PathOf(c.Folder)), c.Expected);
  }
}
#endif

}  // namespace
}  // namespace vorelan
