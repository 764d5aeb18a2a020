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

// A save in steps lets the document change between them: the file holds
// what was there when it began, and the next save what came after.
TEST_F(SavedPiecesTest, EditsBetweenTheStepsOfASaveAreTheNextSaves) {
  const std::vector<TStep> steps = EditSteps();
  auto store = Open("Articles.xml", kCatalogue);
  ASSERT_TRUE(store->Save());
  std::vector<TEdit> done;
  int stepsFirst = 0;
  int editsBetweenSteps = 0;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    ASSERT_TRUE(store->BeginSave());
    // Edits come right after the begin, or after one, two or three steps,
    // in turn (a save with nothing to write is saved at once).
    stepsFirst = (stepsFirst + 1) % 4;
    TSaveStep last = TSaveStep::Next;
    for (int i = 0; i < stepsFirst && last != TSaveStep::Saved; ++i) {
      last = store->ContinueSave();
      ASSERT_NE(last, TSaveStep::Failed);
    }
    if (stepsFirst > 0 && last != TSaveStep::Saved) ++editsBetweenSteps;
    step.Edit(*store);
    ASSERT_TRUE(store->FinishSave());
    EXPECT_EQ(ReadWholeFile(fDir / "Articles.xml"), WholeSaveAfter(done));
    done.push_back(step.Edit);
  }
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(ReadWholeFile(fDir / "Articles.xml"), WholeSaveAfter(done));
  EXPECT_GE(editsBetweenSteps, 6);
  EXPECT_TRUE(fMessages.Errors().empty());
}

TEST_F(SavedPiecesTest, AFailedSecondStepLeavesItsChangesToTheNextSave) {
  const fs::path file = fDir / "Articles.xml";
  auto store = Open("Articles.xml", kCatalogue);
  ASSERT_TRUE(store->Save());
  const std::vector<TEdit> edits = {
      [](TXMLDBManager& S) { S.Put(ByCode("C") + ".designation=3"); },
      [](TXMLDBManager& S) { S.Delete(ByCode("A")); },
  };
  edits[0](*store);
  ASSERT_TRUE(store->BeginSave());
  edits[1](*store);
  // Nothing can be renamed over a folder.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_FALSE(store->FinishSave());
  EXPECT_EQ(fMessages.Errors().size(), 1u);
  fs::remove(file);
  // A second step with none begun tells how the last save ended.
  EXPECT_FALSE(store->FinishSave());
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(ReadWholeFile(file), WholeSaveAfter(edits));
  EXPECT_TRUE(store->FinishSave());
  // A save begun is finished by the next save, before it.
  edits[0](*store);
  ASSERT_TRUE(store->BeginSave());
  store->Put(ByCode("B") + ".designation=NEUF");
  ASSERT_TRUE(store->Save());
  EXPECT_NE(ReadWholeFile(file).find("NEUF"), std::string::npos);
  EXPECT_EQ(fMessages.Errors().size(), 1u);
}

// Other bytes of the same size, written into the file itself.
void RewriteInPlace(const fs::path& File) {
  std::string text = ReadWholeFile(File);
  for (char& c : text) c = c == 'U' ? 'V' : c;
  std::fstream out(File, std::ios::in | std::ios::out | std::ios::binary);
  out.write(text.data(), std::streamsize(text.size()));
}

TEST_F(SavedPiecesTest, AFileChangedBehindTheStoreLendsItNoBytes) {
  const fs::path file = fDir / "Articles.xml";
  auto store = Open("Articles.xml", kCatalogue);
  ASSERT_TRUE(store->Save());
  const TEdit edit = [](TXMLDBManager& S) { S.Put(ByCode("B") + ".designation=NEUF"); };
  const std::string expected = WholeSaveAfter({edit});
  struct TCase {
    const char* What;
    std::function<void()> Meddle;
  };
  const TCase cases[] = {
      {"rewritten in place", [&] { RewriteInPlace(file); }},
      {"cut short", [&] { fs::resize_file(file, 100); }},
      {"replaced by another file",
       [&] {
         WriteWholeFile(fDir / "other.xml", "<autre/>");
         fs::rename(fDir / "other.xml", file);
       }},
      {"removed", [&] { fs::remove(file); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The time of change has a coarse grain: make sure it moves.
    ::usleep(20000);
    c.Meddle();
    edit(*store);
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadWholeFile(file), expected);
  }
}

// A save copies the previous file's runs in its steps: a file changed
// before they are copied fails that save (its bytes may be mixed), and the
// next save writes everything from the document.
TEST_F(SavedPiecesTest, AFileChangedWhileItsRunsAreCopiedFailsThatSaveOnly) {
  const fs::path file = fDir / "Articles.xml";
  // The first edit's save writes the file the second's copies from.
  const TEdit first = [](TXMLDBManager& S) { S.Put(ByCode("C") + ".designation=3"); };
  const TEdit edit = [](TXMLDBManager& S) { S.Put(ByCode("B") + ".designation=NEUF"); };
  const std::string expected = WholeSaveAfter({first, edit});
  struct TCase {
    const char* What;
    std::function<void()> Meddle;
  };
  const TCase cases[] = {
      {"rewritten in place", [&] { RewriteInPlace(file); }},
      {"cut short", [&] { fs::resize_file(file, 100); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fMessages.Clear();
    auto store = Open("Articles.xml", kCatalogue);
    first(*store);
    ASSERT_TRUE(store->Save());
    edit(*store);
    ASSERT_TRUE(store->BeginSave());
    ::usleep(20000);
    c.Meddle();
    EXPECT_FALSE(store->FinishSave());
    EXPECT_EQ(fMessages.Errors().size(), 1u);
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(ReadWholeFile(file), expected);
  }
}

TEST_F(SavedPiecesTest, AnUnchangedDocumentOnItsOwnFileIsNotRewritten) {
  const fs::path file = fDir / "Articles.xml";
  auto store = Open("Articles.xml", kCatalogue);
  int replaced = 0;
  store->SetBeforeReplace([&replaced](const std::string&) { ++replaced; });
  // Just loaded, the document is the file read: nothing to write.
  const ino_t read = InodeOf(file);
  const fs::file_time_type readTime = fs::last_write_time(file);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(InodeOf(file), read);
  EXPECT_EQ(fs::last_write_time(file), readTime);
  EXPECT_EQ(replaced, 0);
  // The first change is written, whole: no piece of a file only read is known.
  const TEdit edit = [](TXMLDBManager& S) { S.Put(ByCode("C") + ".designation=3"); };
  edit(*store);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(ReadWholeFile(file), WholeSaveAfter({edit}));
  const ino_t saved = InodeOf(file);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(InodeOf(file), saved);
  // Any change, even one that waits for the next save, is written by it.
  store->Delete(ByCode("C"));
  ASSERT_TRUE(store->Save());
  EXPECT_NE(InodeOf(file), saved);
  EXPECT_EQ(ReadWholeFile(file).find("TROIS"), std::string::npos);
  // A file removed since is written again, changed or not.
  fs::remove(file);
  ASSERT_TRUE(store->Save());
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
