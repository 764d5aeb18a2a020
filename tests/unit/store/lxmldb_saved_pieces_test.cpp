// Saving writes anew only the records that changed and copies the others
// from the previous file: whatever the edits, the file must hold exactly the
// bytes a save of the whole document gives, and a file changed behind the
// store's back must never lend it bytes. The writer must also survive any
// depth of nesting.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "store/catalogue_file_job.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/store/store_paths.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ByCode;

using testing::ReadWholeFile;
using testing::WriteWholeFile;

ino_t InodeOf(const fs::path& File) {
  struct stat st {};
  ::stat(File.c_str(), &st);
  return st.st_ino;
}

// Two articles lists under the root, comments among the articles, and an
// article with a code shared by another.
const std::string kCatalogue =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles>\r\n"
    "    <article code=\"A\">\r\n      <code>A</code>\r\n      <designation>UN</designation>\r\n"
    "      <stats>\r\n        <nb_fact>1</nb_fact>\r\n      </stats>\r\n    </article>\r\n"
    "    <!-- entre deux -->\r\n"
    "    <article code=\"B\">\r\n      <code>B</code>\r\n      <designation>DEUX</designation>\r\n"
    "    </article>\r\n"
    "    <article code=\"C\">\r\n      <code>C</code>\r\n      <designation>TROIS</designation>\r\n"
    "    </article>\r\n"
    "    <article code=\"B\">\r\n      <code>B</code>\r\n      "
    "<designation>QUATRE</designation>\r\n"
    "    </article>\r\n"
    "  </articles>\r\n  <autres>\r\n    <autre code=\"X\">\r\n      <v>1</v>\r\n    </autre>\r\n"
    "  </autres>\r\n</catalogue>\r\n";

using TEdit = std::function<void(TXMLDBManager&)>;

class SavedPiecesTest : public ::testing::Test {
 protected:
  std::unique_ptr<TXMLDBManager> Open(const std::string& Name, const std::string& Text) {
    WriteWholeFile(fDir / Name, Text);
    std::string reason;
    auto store = TXMLDBManager::Create((fDir / Name).string(), reason);
    EXPECT_TRUE(store) << reason;
    return store;
  }
  // What a store that never saved before writes after the same edits: the
  // whole document serialized.
  std::string WholeSaveAfter(const std::vector<TEdit>& Edits) {
    auto fresh = Open("reference.xml", kCatalogue);
    for (const TEdit& edit : Edits) edit(*fresh);
    EXPECT_TRUE(fresh->Save());
    return ReadWholeFile(fDir / "reference.xml");
  }

  testing::MessageCapture fMessages;
  testing::TTempDir fDir;
};

struct TStep {
  const char* What;
  TEdit Edit;
};

// Edits of every kind the store tracks, in an order where each finds what it
// needs.
std::vector<TStep> EditSteps() {
  return {
      {"a leaf of one article", [](TXMLDBManager& S) { S.Put(ByCode("C") + ".designation=3"); }},
      {"a new leaf in an article", [](TXMLDBManager& S) { S.Put(ByCode("A") + ".poids=12"); }},
      {"both articles of a shared code", [](TXMLDBManager& S) { S.Put(ByCode("B") + ".v=0"); }},
      {"a new article", [](TXMLDBManager& S) { S.Put(ByCode("D") + ".code=D"); }},
      {"the first article removed", [](TXMLDBManager& S) { S.Delete(ByCode("A")); }},
      {"the last article removed", [](TXMLDBManager& S) { S.Delete(ByCode("D")); }},
      // A new article may take the place in memory of the one just removed.
      {"removed then added",
       [](TXMLDBManager& S) {
         S.Delete(ByCode("C"));
         S.Put(ByCode("E") + ".code=E");
       }},
      {"a leaf emptied", [](TXMLDBManager& S) { S.Put(ByCode("E") + ".code="); }},
      {"a record of the second list",
       [](TXMLDBManager& S) { S.Put("autres.autre-code=X.v=" + EscapePathValue("2;3")); }},
      {"a record added to the first of two lists",
       [](TXMLDBManager& S) { S.Put(ByCode("F") + ".designation=SIX"); }},
      {"text put on a list itself", [](TXMLDBManager& S) { S.Put("autres=texte"); }},
      {"nothing at all", [](TXMLDBManager&) {}},
      {"a stats counter", [](TXMLDBManager& S) { S.Put(ByCode("B") + ".stats.nb_fact=0"); }},
      {"a whole list removed", [](TXMLDBManager& S) { S.Delete("autres"); }},
      {"an article after that", [](TXMLDBManager& S) { S.Put(ByCode("G") + ".code=G"); }},
  };
}

TEST_F(SavedPiecesTest, EverySaveHoldsTheBytesOfAWholeSave) {
  const std::vector<TStep> steps = EditSteps();
  auto store = Open("Articles.xml", kCatalogue);
  ASSERT_TRUE(store->Save());
  ASSERT_EQ(ReadWholeFile(fDir / "Articles.xml"), kCatalogue);
  std::vector<TEdit> done;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Edit(*store);
    done.push_back(step.Edit);
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadWholeFile(fDir / "Articles.xml"), WholeSaveAfter(done));
  }
  EXPECT_TRUE(fMessages.Errors().empty());
}

// A new file written by a walk in steps, Edit made after EditAfter steps
// (or at the end): the job of a checkpoint, done here on one thread. False
// when the file was not put in place.
bool WalkInSteps(TXMLDBManager& Store, int EditAfter, const TEdit& Edit) {
  TCatalogueFile& file = Store.CatalogueFile();
  file.BeginWalk(Store.Document());
  TCatalogueFileJob job(SystemFileSystem(), Store.DBFileName(), file.TakeSource(),
                        file.SourceIdentity());
  int steps = 0;
  bool ended = false;
  bool edited = false;
  while (!ended) {
    TFileSlice slice;
    // A budget of one byte: a record a step.
    ended = file.Walk(1, slice);
    job.Write(slice);
    if (++steps == EditAfter && !ended) {
      Edit(Store);
      edited = true;
    }
  }
  if (file.Abandoned() || !job.Commit(file.WalkSize(), {})) {
    file.WalkFailed();
    if (!edited) Edit(Store);
    return false;
  }
  file.WalkWritten(job.TakeWritten(), job.WrittenIdentity());
  if (!edited) Edit(Store);
  return true;
}

// A walk in steps lets the document change between them: the file it
// writes holds each record as the walk found it, and the next file, written
// from what the walk knew, holds exactly the bytes of a whole save.
TEST_F(SavedPiecesTest, EditsBetweenTheStepsOfAWalkAreAllInTheNextFile) {
  const std::vector<TStep> steps = EditSteps();
  for (int editAfter = 1; editAfter <= 6; ++editAfter) {
    auto store = Open("Articles.xml", kCatalogue);
    ASSERT_TRUE(store->Save());
    std::vector<TEdit> done;
    for (const TStep& step : steps) {
      SCOPED_TRACE(std::string(step.What) + " after step " + std::to_string(editAfter));
      const bool written = WalkInSteps(*store, editAfter, step.Edit);
      done.push_back(step.Edit);
      if (written) {
        // A catalogue that reads back.
        std::string reason;
        EXPECT_NE(TXMLDBManager::Create((fDir / "Articles.xml").string(), reason), nullptr)
            << reason;
      }
      ASSERT_TRUE(store->Save());
      ASSERT_EQ(ReadWholeFile(fDir / "Articles.xml"), WholeSaveAfter(done));
    }
  }
  EXPECT_TRUE(fMessages.Errors().empty());
}

TEST_F(SavedPiecesTest, AFailedFileLeavesItsChangesToTheNextOne) {
  const fs::path file = fDir / "Articles.xml";
  auto store = Open("Articles.xml", kCatalogue);
  ASSERT_TRUE(store->Save());
  const std::vector<TEdit> edits = {
      [](TXMLDBManager& S) { S.Put(ByCode("C") + ".designation=3"); },
      [](TXMLDBManager& S) { S.Delete(ByCode("A")); },
  };
  edits[0](*store);
  // Nothing can be renamed over a folder.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_FALSE(WalkInSteps(*store, 2, edits[1]));
  EXPECT_FALSE(store->Save());
  EXPECT_EQ(fMessages.Errors().size(), 1u);
  fs::remove(file);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(ReadWholeFile(file), WholeSaveAfter(edits));
}

// Other bytes of the same size, written into the file itself.
void RewriteInPlace(const fs::path& File) {
  std::string text = ReadWholeFile(File);
  for (char& c : text) c = c == 'U' ? 'V' : c;
  std::fstream out(File, std::ios::in | std::ios::out | std::ios::binary);
  out.write(text.data(), std::streamsize(text.size()));
}

// A change made to the file behind the store's back.
struct TMeddling {
  const char* What;
  std::function<void()> Meddle;
};

// The changes that leave the file where it is, with other bytes.
std::vector<TMeddling> MeddlingsInPlace(const fs::path& File) {
  return {{"rewritten in place", [File] { RewriteInPlace(File); }},
          {"cut short", [File] { fs::resize_file(File, 100); }}};
}

TEST_F(SavedPiecesTest, AFileChangedBehindTheStoreLendsItNoBytes) {
  const fs::path file = fDir / "Articles.xml";
  auto store = Open("Articles.xml", kCatalogue);
  ASSERT_TRUE(store->Save());
  const TEdit edit = [](TXMLDBManager& S) { S.Put(ByCode("B") + ".designation=NEUF"); };
  const std::string expected = WholeSaveAfter({edit});
  std::vector<TMeddling> cases = MeddlingsInPlace(file);
  cases.push_back({"replaced by another file", [&] {
                     WriteWholeFile(fDir / "other.xml", "<autre/>");
                     fs::rename(fDir / "other.xml", file);
                   }});
  cases.push_back({"removed", [&] { fs::remove(file); }});
  for (const TMeddling& c : cases) {
    SCOPED_TRACE(c.What);
    // The time of change has a coarse grain: make sure it moves.
    ::usleep(20000);
    c.Meddle();
    edit(*store);
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadWholeFile(file), expected);
  }
}

// A new file copies the previous file's runs after the walk described
// them: a file changed before they are copied fails that file (its bytes may
// be mixed), and the next one writes everything from the document.
TEST_F(SavedPiecesTest, AFileChangedWhileItsRunsAreCopiedFailsThatFileOnly) {
  const fs::path file = fDir / "Articles.xml";
  // The first edit's save writes the file the second's copies from.
  const TEdit first = [](TXMLDBManager& S) { S.Put(ByCode("C") + ".designation=3"); };
  const TEdit edit = [](TXMLDBManager& S) { S.Put(ByCode("B") + ".designation=NEUF"); };
  const std::string expected = WholeSaveAfter({first, edit});
  for (const TMeddling& c : MeddlingsInPlace(file)) {
    SCOPED_TRACE(c.What);
    fMessages.Clear();
    auto store = Open("Articles.xml", kCatalogue);
    first(*store);
    ASSERT_TRUE(store->Save());
    edit(*store);
    ::usleep(20000);
    EXPECT_FALSE(WalkInSteps(*store, 1, [&](TXMLDBManager&) { c.Meddle(); }));
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadWholeFile(file), expected);
  }
}

TEST_F(SavedPiecesTest, AnUnchangedDocumentOnItsOwnFileIsNotRewritten) {
  const fs::path file = fDir / "Articles.xml";
  auto store = Open("Articles.xml", kCatalogue);
  int replaced = 0;
  const auto counted = [&replaced](const std::string&) {
    ++replaced;
    return std::string();
  };
  // Just loaded, the document is the file read: nothing to write.
  const ino_t read = InodeOf(file);
  const fs::file_time_type readTime = fs::last_write_time(file);
  ASSERT_TRUE(store->Save(counted));
  EXPECT_EQ(InodeOf(file), read);
  EXPECT_EQ(fs::last_write_time(file), readTime);
  EXPECT_EQ(replaced, 0);
  // The first change is written, whole: no piece of a file only read is known.
  const TEdit edit = [](TXMLDBManager& S) { S.Put(ByCode("C") + ".designation=3"); };
  edit(*store);
  ASSERT_TRUE(store->Save(counted));
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(ReadWholeFile(file), WholeSaveAfter({edit}));
  const ino_t saved = InodeOf(file);
  ASSERT_TRUE(store->Save(counted));
  EXPECT_EQ(InodeOf(file), saved);
  // Any change, even one that waits for the next save, is written by it.
  store->Delete(ByCode("C"));
  ASSERT_TRUE(store->Save(counted));
  EXPECT_NE(InodeOf(file), saved);
  EXPECT_EQ(ReadWholeFile(file).find("TROIS"), std::string::npos);
  // A file removed since is written again, changed or not.
  fs::remove(file);
  ASSERT_TRUE(store->Save(counted));
  EXPECT_NE(ReadWholeFile(file).find("QUATRE"), std::string::npos);
}

TEST_F(SavedPiecesTest, AFileChangedSinceTheLoadIsWrittenAgain) {
  const fs::path file = fDir / "Articles.xml";
  auto store = Open("Articles.xml", kCatalogue);
  // The time of change has a coarse grain: make sure it moves.
  ::usleep(20000);
  WriteWholeFile(file, "<autre/>");
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(ReadWholeFile(file), kCatalogue);
}

TEST_F(SavedPiecesTest, AnyDepthOfNestingIsWrittenWithoutRecursion) {
  // The save runs on a stack of 64 KiB: a writer that recursed once per
  // level would need several times that at this depth. No file that deep
  // loads, but writes can nest elements as deep as their paths go.
  constexpr int kDepth = 3000;
  auto store = Open("Articles.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<n/>");
  ASSERT_TRUE(store);
  std::string path;
  for (int i = 1; i < kDepth; ++i) path += i + 1 < kDepth ? "n." : "n=x";
  store->Put(path);
  struct TSaveRun {
    TXMLDBManager* Store;
    bool Saved = false;
  } run{store.get()};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 64 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* Run) -> void* {
                  auto* r = static_cast<TSaveRun*>(Run);
                  r->Saved = r->Store->Save();
                  return nullptr;
                },
                &run),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_TRUE(run.Saved);
  const std::string saved = ReadWholeFile(fDir / "Articles.xml");
  // The innermost leaf on one line at its own indent, every other element
  // on lines of its own.
  const std::string leaf = std::string(size_t(kDepth - 1) * 2, ' ') + "<n>x</n>\r\n";
  EXPECT_NE(saved.find("\r\n" + leaf), std::string::npos);
  EXPECT_EQ(saved.substr(saved.size() - 6), "</n>\r\n");
  size_t lines = 0;
  for (char c : saved) lines += c == '\n';
  EXPECT_EQ(lines, size_t(1 + 2 * (kDepth - 1) + 1));
}

}  // namespace
}  // namespace vorelan
