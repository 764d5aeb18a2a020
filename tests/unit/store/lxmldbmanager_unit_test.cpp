// The catalogue store: dotted-path reads, writes, deletions, the saved layout
// and the safety of loading and saving.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "store/lxmldb_load_checks.h"
#include "store/lxmldb_path.h"
#include "store/lxmldb_writer.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/store/store_paths.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ByCode;

const std::string kFixtures = std::string(VORELAN_FIXTURES_DIR) + "/store/";

using testing::ReadWholeFile;
using testing::WriteWholeFile;

// What the store prints on standard output while it lives.
class CoutCapture {
 public:
  CoutCapture() : fOld(std::cout.rdbuf(fText.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(fOld); }
  std::string Text() const { return fText.str(); }

 private:
  std::ostringstream fText;
  std::streambuf* fOld;
};

// A private folder holding a copy of a catalogue, removed afterwards.
class StoreTest : public ::testing::Test {
 protected:
  TXMLDBManager& Load(const std::string& fixture = "catalogue.xml") {
    fs::copy_file(kFixtures + fixture, fFile, fs::copy_options::overwrite_existing);
    return Reload();
  }
  TXMLDBManager& LoadText(const std::string& text) {
    WriteWholeFile(fFile, text);
    return Reload();
  }
  TXMLDBManager& Reload() {
    fStore.reset();
    std::string reason;
    fStore = TXMLDBManager::Create(fFile, reason);
    EXPECT_NE(fStore, nullptr) << reason;
    return *fStore;
  }

  // Saves the whole document: the file's time of change is moved first, so
  // the store no longer takes the file for the one it read or wrote, and
  // writes it even when nothing changed.
  bool SaveWhole(TXMLDBManager& db) {
    fs::last_write_time(fFile, fs::last_write_time(fFile) - std::chrono::hours(1));
    return db.Save();
  }

  // The trace lines that begin with APrefix, in order.
  std::vector<std::string> TraceLinesStartingWith(const std::string& APrefix) const {
    std::vector<std::string> lines;
    for (int i = 0; i < fMessages.Trace().Count(); ++i) {
      if (fMessages.Trace().Line(i).rfind(APrefix, 0) == 0)
        lines.push_back(fMessages.Trace().Line(i));
    }
    return lines;
  }

  testing::MessageCapture fMessages;
  testing::TTempDir fDir;
  std::string fFile = (fDir / "Articles.xml").string();
  // Declared last: a store saves when it goes, while its folder still exists.
  std::unique_ptr<TXMLDBManager> fStore;
};

// ---- The path scanner -------------------------------------------------------

TEST(DottedPath, EscapedPairsNeverSplitAndOtherBackslashesStay) {
  struct Case {
    std::string path;
    std::vector<std::string> patterns;
  };
  const Case cases[] = {
      {"articles.article.code", {"articles", "article", "code"}},
      {"a\\.b.c", {"a\\.b", "c"}},
      {"x=A\\\\.y", {"x=A\\\\", "y"}},  // an escaped backslash, then a separator
      {"x=A\\.y", {"x=A\\.y"}},         // an unescaped trailing backslash still joins
      {"x=M\\ID.y", {"x=M\\ID", "y"}},  // a backslash before a plain letter
      {"a..b", {"a", "", "b"}},
      {"", {""}},
      {".a", {"", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitEscaped(c.path, '.'), c.patterns) << c.path;
}

TEST(DottedPath, PatternPiecesAreUnescapedAfterSplitting) {
  struct Case {
    std::string pattern, field, attribute, value;
  };
  const Case cases[] = {
      {"article-code=A\\.B\\-C\\=D", "article", "code", "A.B-C=D"},
      {"article-code=X\\\\", "article", "code", "X\\"},
      {"article-code=M\\ID", "article", "code", "M\\ID"},
      {"en_stock=oui", "en_stock", "", "oui"},
      {"a-b-c=1=2", "a", "b", "1"},  // third pieces are dropped
      {"designation", "designation", "", ""},
  };
  for (const Case& c : cases) {
    const TPathPattern p = ReadPattern(c.pattern);
    EXPECT_EQ(p.SearchedField, c.field) << c.pattern;
    EXPECT_EQ(p.SearchedAttribute, c.attribute) << c.pattern;
    EXPECT_EQ(p.SearchedValue, c.value) << c.pattern;
  }
}

TEST(DottedPath, ValuesAreEscapedBackslashFirstThenPathCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"3400930000011", "3400930000011"},
      {"A.B-C=D", "A\\.B\\-C\\=D"},
      {"X\\", "X\\\\"},
      {"P\\.Q", "P\\\\\\.Q"},
  };
  for (const auto& [value, escaped] : cases) {
    EXPECT_EQ(EscapePathValue(value), escaped) << value;
    // Escaped, a value stays one pattern's value whatever it holds.
    const TDottedPath path("a-code=" + escaped + ".b");
    ASSERT_EQ(path.Count(), 2u) << value;
    EXPECT_EQ(path.Pattern(0).SearchedValue, value);
  }
}

// Each operation reads a pattern its own way; the kinds below are what the
// reads, writes and removals rely on.
TEST(DottedPath, EachUseDecidesAPatternsKindItsOwnWay) {
  using U = TPathUse;
  struct Case {
    std::string path;
    size_t index;
    TPatternStatus get, collect, put, remove;
  };
  const Case cases[] = {
      {"a.b", 0, psField, psField, psField, psField},
      {"a.b", 1, psFieldFinal, psField, psField, psFieldFinal},
      {"a.", 0, psField, psField, psField, psFieldFinal},  // a trailing "." ends the rest
      {"a-k=v.b", 0, psFieldAttributeValue, psFieldAttributeValue, psFieldAttributeValue,
       psFieldAttributeValue},
      {"a-k=v", 0, psFieldAttributeValue, psFieldAttributeValue, psFieldValueFinal,
       psFieldAttributeValueFinal},
      {"a=v.b", 0, psFieldValue, psFieldValue, psNone, psFieldValue},
      {"a=v", 0, psFieldValue, psFieldValue, psFieldValueFinal, psFieldValue},
      {"a-k.b", 0, psNone, psNone, psField, psNone},      // an attribute without value
      {"a\\=b.c", 0, psField, psField, psNone, psField},  // a write sees the escaped "="
  };
  for (const Case& c : cases) {
    const TDottedPath path(c.path);
    EXPECT_EQ(PatternStatus(path, c.index, U::Get), c.get) << c.path << " " << c.index;
    EXPECT_EQ(PatternStatus(path, c.index, U::Collect), c.collect) << c.path << " " << c.index;
    EXPECT_EQ(PatternStatus(path, c.index, U::Put), c.put) << c.path << " " << c.index;
    EXPECT_EQ(PatternStatus(path, c.index, U::Delete), c.remove) << c.path << " " << c.index;
  }
}

// ---- Reads ------------------------------------------------------------------

TEST_F(StoreTest, ReadsFollowThePathLanguage) {
  TXMLDBManager& db = Load();
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      // One value per article holding a code leaf, in document order.
      {"articles.article.code", "3400930000011;A.B-C=D;X\\;X;M\\ID;A"},
      {ByCode("3400930000011") + ".designation", "DOLIPRANE 1000MG CPR B/8"},
      {"articles.article.stats.en_stock=oui...code", "3400930000011;X\\"},
      {"articles.article.stats.en_stock=non...designation", "GEL & CREME <50G>"},
      // A stored ";" reads back as two values.
      {ByCode("3400930000028") + ".prix_vente", "1;2"},
      // Ending on a climb, or on a filter, reads nothing.
      {"articles.article.stats..", ""},
      {ByCode("3400930000011"), ""},
      {"articles.article.stats.en_stock=oui", ""},
      // Patterns of no kind match nothing (an empty article code).
      {ByCode("") + ".designation", ""},
      {"articles.article-code.designation", ""},
      {"articles.nothing.code", ""},
      // An element without child gives no value at all.
      {ByCode("M\\ID") + ".cip13", ""},
      // The path may climb above the root and name it.
      {".catalogue.articles.article-code=A.designation", "PRÉFIXE SEUL"},
  };
  for (const Case& c : cases) EXPECT_EQ(db.Get(c.path, -1), c.expected) << c.path;
  EXPECT_TRUE(fMessages.Warnings().empty());
}

TEST_F(StoreTest, CountNamesTheElementsOfAPathWithoutReadingThem) {
  TXMLDBManager& db = Load();
  const std::pair<std::string, size_t> cases[] = {
      {ByCode("3400930000011"), 1},     // an article by its code attribute
      {ByCode("A.B-C=D"), 1},           // escaped
      {ByCode("3400930000028"), 1},     // its code leaf is empty
      {ByCode("absent"), 0},            //
      {"articles.article", 7},          // every article
      {"articles.article.stats", 4},    // the articles that hold a stats block
      {"articles.article.stats..", 0},  // a climb names nothing
      {"", 0},
  };
  for (const auto& [path, count] : cases) EXPECT_EQ(db.Count(path), count) << path;
}

// Counting every article is asked at each checkpoint and each minute: the answer is kept, and
// must follow each article added or removed, whatever path made the change.
TEST_F(StoreTest, CountOfEveryArticleFollowsAdditionsAndRemovals) {
  TXMLDBManager& db = Load();
  ASSERT_EQ(db.Count("articles.article"), 7u);
  EXPECT_EQ(db.Put(ByCode("3400930000011") + ".designation=AUTRE"), "ok");
  EXPECT_EQ(db.Count("articles.article"), 7u);
  EXPECT_EQ(db.Put(ByCode("NOUVEAU") + ".designation=NEUF"), "");
  EXPECT_EQ(db.Count("articles.article"), 8u);
  EXPECT_EQ(db.Count("articles.article.stats"), 4u);
  EXPECT_EQ(db.Put(ByCode("NOUVEAU") + ".stats.ventes=1"), "");
  EXPECT_EQ(db.Count("articles.article.stats"), 5u);
  EXPECT_EQ(db.Count("articles.article"), 8u);
  db.Delete(ByCode("3400930000011"));
  EXPECT_EQ(db.Count("articles.article"), 7u);
  db.Delete(ByCode("NOUVEAU") + ".stats");  // the removed article held one too
  EXPECT_EQ(db.Count("articles.article.stats"), 3u);
  EXPECT_EQ(db.Count("articles.article"), 7u);
}

TEST_F(StoreTest, CountMismatchWarnsAndStillAnswers) {
  TXMLDBManager& db = Load();
  EXPECT_EQ(db.Get("articles.article.stats.en_stock", 2), "oui;non;oui;oui");
  ASSERT_EQ(fMessages.Warnings().size(), 1u);
  EXPECT_EQ(fMessages.Warnings()[0],
            "TXMLDBManager.GET:  articles.article.stats.en_stock // 2  champs attendus,  4  "
            "champs retournes");
  fMessages.Clear();
  EXPECT_EQ(db.Get(ByCode("none") + ".code", 0), "");
  EXPECT_EQ(db.Get(ByCode("A") + ".code", 1), "A");
  EXPECT_TRUE(fMessages.Warnings().empty());
}

TEST_F(StoreTest, EmptyLeafKeepsItsPlaceInAColumnAcrossASave) {
  TXMLDBManager& db = LoadText(
      "<?xml version=\"1.0\"?><r><articles>"
      "<article code=\"1\"><d>a</d></article><article code=\"2\"><d>b</d></article>"
      "<article code=\"3\"><d>c</d></article></articles></r>");
  EXPECT_EQ(db.Put(ByCode("2") + ".d="), "ok");
  EXPECT_EQ(db.Get("articles.article.d", 3), "a;;c");
  ASSERT_TRUE(db.Save());
  EXPECT_NE(ReadWholeFile(fFile).find("<d></d>"), std::string::npos);
  EXPECT_EQ(Reload().Get("articles.article.d", 3), "a;;c");
  fStore->Put(ByCode("1") + ".d=");
  EXPECT_EQ(fStore->Get("articles.article.d", -1), "c");  // empty values at the start are lost
}

// ---- The mends: a value never changes the structure of a path ----------------

TEST_F(StoreTest, EscapedCodesSelectExactlyTheirArticle) {
  TXMLDBManager& db = Load();
  struct Case {
    std::string code, designation;
  };
  const Case cases[] = {
      {"A.B-C=D", "GEL & CREME <50G>"}, {"X\\", "ANTISLASH FIN"}, {"X", "SANS ANTISLASH"},
      {"M\\ID", "ANTISLASH MILIEU"},    {"A", "PRÉFIXE SEUL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.Get(ByCode(c.code) + ".designation", 1), c.designation) << c.code;
  }
  EXPECT_TRUE(fMessages.Warnings().empty());
}

TEST_F(StoreTest, EscapedCodesAndValuesWriteExactlyWhatTheyName) {
  TXMLDBManager& db = Load();
  const std::string before = db.Get("articles.article.designation", -1);
  const std::string values[] = {"v.1", "v-2", "v=3", "fin\\", "mi\\lieu", "\\.\\-\\=", "a;b"};
  const std::string codes[] = {"A.B-C=D", "X\\", "X", "M\\ID", "A"};
  for (const std::string& code : codes) {
    for (const std::string& value : values) {
      SCOPED_TRACE(code + " <- " + value);
      CoutCapture out;
      EXPECT_EQ(db.Put(ByCode(code) + ".designation=" + EscapePathValue(value)), "ok");
      EXPECT_EQ(out.Text(), "");
      EXPECT_EQ(db.Get(ByCode(code) + ".designation", -1), value);
      EXPECT_EQ(db.Get(ByCode(code) + ".code", -1), code);
    }
  }
  // Each article got only its own last value; the others kept theirs.
  EXPECT_EQ(db.Get("articles.article.designation", -1),
            "DOLIPRANE 1000MG CPR B/8;a;b;a;b;a;b;a;b;a;b;SANS CODE");
  EXPECT_NE(before, db.Get("articles.article.designation", -1));
  // A new code with path characters creates one article under that code.
  db.Put(ByCode("P\\.Q-R=") + ".code=" + EscapePathValue("P\\.Q-R="));
  EXPECT_EQ(db.Get("articles.article-code=P\\\\\\.Q\\-R\\=.code", -1), "P\\.Q-R=");
  EXPECT_EQ(db.Get("articles.article.code", -1), "3400930000011;A.B-C=D;X\\;X;M\\ID;A;P\\.Q-R=");
}

TEST_F(StoreTest, UnescapedTrailingBackslashStillJoinsTheNextPattern) {
  // Without the escaped backslash the old prefix form aims at no article:
  // the code swallows ".designation".
  TXMLDBManager& db = Load();
  EXPECT_EQ(db.Get("articles.article-code=X\\.designation", -1), "");
}

// ---- Writes -----------------------------------------------------------------

TEST_F(StoreTest, NewArticleElementsFollowTheOrderOfTheWrites) {
  TXMLDBManager& db = LoadText("<?xml version=\"1.0\"?><r><articles/></r>");
  const std::string e = ByCode("3400930000035");
  EXPECT_EQ(db.Put(e + ".code=3400930000035"), "");
  for (const char* f :
       {"designation=ASPIRINE", "prix_achat=1,00", "stats.nb_fact=0", "stats.depuis_un_an=0"}) {
    EXPECT_EQ(db.Put(e + "." + f), "") << f;
  }
  EXPECT_EQ(db.Put(e + ".cip13=3400930000035"), "");
  EXPECT_EQ(db.Put(e + ".designation=ASPIRINE 500"), "ok");
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(ReadWholeFile(fFile),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<r>\r\n  <articles>\r\n"
            "    <article code=\"3400930000035\">\r\n"
            "      <code>3400930000035</code>\r\n"
            "      <designation>ASPIRINE 500</designation>\r\n"
            "      <prix_achat>1,00</prix_achat>\r\n"
            "      <stats>\r\n        <nb_fact>0</nb_fact>\r\n"
            "        <depuis_un_an>0</depuis_un_an>\r\n      </stats>\r\n"
            "      <cip13>3400930000035</cip13>\r\n"
            "    </article>\r\n  </articles>\r\n</r>\r\n");
}

TEST_F(StoreTest, WriteEdgeCases) {
  TXMLDBManager& db = LoadText(
      "<?xml version=\"1.0\"?><r><articles><article code=\"1\">"
      "<code_barre><a>1</a><b>2</b></code_barre><cip13>x</cip13><cip13>y</cip13>"
      "</article></articles></r>");
  {
    // A value aimed at an element with two children is not written.
    CoutCapture out;
    EXPECT_EQ(db.Put(ByCode("1") + ".code_barre=123"), "ok");
    EXPECT_EQ(out.Text(), "Quarnet_Unit:TQuarnet_Form.PUT: multichamp texte\n");
    EXPECT_EQ(db.Get(ByCode("1") + ".code_barre.a", -1), "1");
  }
  // Every element a path matches is written.
  EXPECT_EQ(db.Put(ByCode("1") + ".cip13=3400930000035"), "ok");
  EXPECT_EQ(db.Get(ByCode("1") + ".cip13", -1), "3400930000035;3400930000035");
  {
    // A last pattern without "=" creates the element, then refuses to climb.
    CoutCapture out;
    EXPECT_EQ(db.Put(ByCode("1") + ".poids"), "");
    EXPECT_EQ(out.Text(), "Remontée arborescence interdite pour le PUT\n");
    ASSERT_TRUE(db.Save());
    EXPECT_NE(ReadWholeFile(fFile).find("      <poids/>\r\n"), std::string::npos);
  }
  {
    // No element with a name a reader would refuse is ever created.
    CoutCapture out;
    db.Put("articles.article-=x.code=1");
    db.Put("articles.=x");
    EXPECT_EQ(db.Get("articles.article.code", -1), "");
    ASSERT_TRUE(db.Save());
    EXPECT_NE(Reload().Get(ByCode("1") + ".cip13", -1), "");
  }
}

// ---- Deletions --------------------------------------------------------------

TEST_F(StoreTest, DeleteRemovesTheFirstArticleOfACodeAndWaitsForTheSave) {
  TXMLDBManager& db = LoadText(
      "<?xml version=\"1.0\"?><r><articles>"
      "<article code=\"7\"><d>first</d></article><article code=\"8\"><d>other</d></article>"
      "<article code=\"7\"><d>second</d></article></articles></r>");
  const std::string file = ReadWholeFile(fFile);
  EXPECT_EQ(db.Delete(ByCode("7")), "");
  EXPECT_EQ(db.Get(ByCode("7") + ".d", -1), "second");
  EXPECT_EQ(ReadWholeFile(fFile), file);  // only the next save changes the file
  db.Delete(ByCode("absent"));
  db.Delete(ByCode(""));
  EXPECT_EQ(db.Get("articles.article.d", -1), "other;second");
  // A path that climbs back to a list already being walked stays sound.
  db.Delete("articles.article..article");
  EXPECT_EQ(db.Get("articles.article.d", -1), "second");
  db.Delete("articles.article.d");
  EXPECT_EQ(db.Get("articles.article-code=7", -1), "");
  EXPECT_EQ(db.Get("articles.article.d", -1), "");
}

// ---- The saved file ---------------------------------------------------------

TEST_F(StoreTest, RoundTripGivesBackTheSameBytes) {
  TXMLDBManager& db = Load();
  ASSERT_TRUE(SaveWhole(db));
  EXPECT_EQ(ReadWholeFile(fFile), ReadWholeFile(kFixtures + "catalogue.xml"));
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"Articles.xml"});
}

TEST_F(StoreTest, GeneratedCatalogueRoundTrips) {
  const std::string text = testing::TCatalogueGenerator().Text(300);
  TXMLDBManager& db = LoadText(text);
  EXPECT_EQ(SM->FieldCount(db.Get("articles.article.code", -1), ';'), 300);
  ASSERT_TRUE(SaveWhole(db));
  EXPECT_EQ(ReadWholeFile(fFile), text);
}

TEST_F(StoreTest, SavedFileAfterWritesMatchesTheExpectedLayout) {
  TXMLDBManager& db = Load();
  EXPECT_EQ(db.Put(ByCode("3400930000011") + ".designation=DOLIPRANE 500MG CPR B/16"), "ok");
  const std::string e = ByCode("NEW.1-2");
  EXPECT_EQ(db.Put(e + ".code=" + EscapePathValue("NEW.1-2")), "");
  db.Put(e + ".designation=NOUVEL ARTICLE");
  db.Put(e + ".prix_achat=" + EscapePathValue("0,99"));
  db.Put(e + ".stats.nb_fact=0");
  db.Put(e + ".stats.depuis_un_an=0");
  db.Put(e + ".cip13=3400930000035");
  EXPECT_EQ(db.Put(ByCode("X") + ".prix_vente="), "");
  db.Put(ByCode("A.B-C=D") + ".designation=" + EscapePathValue("a<b & \"c\" > d"));
  db.Delete(ByCode("A"));
  db.Put(ByCode("Q\"<&") + ".code=" + EscapePathValue("Q\"<&"));
  EXPECT_EQ(db.Put(ByCode("3400930000028") + ".stats.en_stock=non"), "ok");
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(ReadWholeFile(fFile), ReadWholeFile(kFixtures + "after_writes.xml"));
  // Saved and loaded again, every path reads the same.
  const std::string paths[] = {"articles.article.code", "articles.article.designation",
                               ByCode("Q\"<&") + ".code", "articles.article.stats.en_stock"};
  std::vector<std::string> before;
  for (const std::string& p : paths) before.push_back(db.Get(p, -1));
  TXMLDBManager& again = Reload();
  for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(again.Get(paths[i], -1), before[i]);
}

TEST_F(StoreTest, DeclarationAndAwkwardValuesSurviveASave) {
  TXMLDBManager& db = LoadText("<?xml version='1.1' standalone='no'?>\n<r><a/></r>");
  const std::string values[] = {" ", "\t\r\n", "ligne 1\r\nligne 2", " espace ", "]]>", "é\x7F"};
  for (size_t i = 0; i < std::size(values); ++i) {
    db.Put("a.v" + std::to_string(i) + "=" + EscapePathValue(values[i]));
  }
  db.Put("b-k=" + EscapePathValue("a\tb\nc\"'<&>") + ".x=1");
  ASSERT_TRUE(db.Save());
  const std::string saved = ReadWholeFile(fFile);
  EXPECT_EQ(saved.substr(0, saved.find("\r\n")),
            "<?xml version=\"1.1\" encoding=\"utf-8\" standalone=\"no\"?>");
  // Values never break the one-line layout of a leaf.
  EXPECT_NE(saved.find("    <v2>ligne 1&#13;&#10;ligne 2</v2>\r\n"), std::string::npos);
  TXMLDBManager& again = Reload();
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(again.Get("a.v" + std::to_string(i), -1), values[i]) << i;
  }
  EXPECT_EQ(again.Get("b-k=" + EscapePathValue("a\tb\nc\"'<&>") + ".x", -1), "1");
}

// A CDATA section beside text was once two nodes in memory (no value) but
// one text after a save (a value): it is text from the start now. An empty
// section that is all its element holds is the empty value, saved as one.
TEST_F(StoreTest, CDataSectionsReadAsTheTextTheyHoldBeforeAndAfterASave) {
  TXMLDBManager& db = LoadText(
      "<r><b x=\"1\">ab<![CDATA[c<d]]><![CDATA[]]>ef</b><b x=\"2\"><![CDATA[x\ny]]></b>"
      "<b x=\"3\"><![CDATA[]]></b><b x=\"4\">g<!--c--><![CDATA[h]]></b></r>");
  const std::string paths[] = {"b", "b-x=1", "b-x=3", "b-x=4"};
  const std::string expected[] = {"abc<def;x\ny", "", "", ""};
  for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(db.Get(paths[i], -1), expected[i]);
  ASSERT_TRUE(SaveWhole(db));
  const std::string saved = ReadWholeFile(fFile);
  EXPECT_NE(saved.find("  <b x=\"1\">abc&lt;def</b>\r\n  <b x=\"2\">x&#10;y</b>\r\n"
                       "  <b x=\"3\"></b>\r\n  <b x=\"4\">g<!--c-->h</b>\r\n"),
            std::string::npos)
      << saved;
  TXMLDBManager& again = Reload();
  for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(again.Get(paths[i], -1), expected[i]);
  ASSERT_TRUE(SaveWhole(again));
  EXPECT_EQ(ReadWholeFile(fFile), saved);
}

// A processing instruction is not kept: the texts around it, once two nodes
// (no value) but one text after a save (a value), are one text from the start.
TEST_F(StoreTest, TextsAroundAProcessingInstructionReadAsOneBeforeAndAfterASave) {
  TXMLDBManager& db = LoadText(
      "<r><b x=\"1\">a<?p?>b<?q?>c</b><b x=\"2\"><?p?>d</b><b x=\"3\"><e/>f<?p?>g</b>"
      "<b x=\"4\">h<?p?><![CDATA[i]]><?q?>j</b></r>");
  const std::string paths[] = {"b", "b-x=3.e", "b..b"};
  const std::string expected[] = {"abc;d;hij", "", "abc;d;hij;abc;d;hij;abc;d;hij;abc;d;hij"};
  for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(db.Get(paths[i], -1), expected[i]);
  ASSERT_TRUE(SaveWhole(db));
  const std::string saved = ReadWholeFile(fFile);
  EXPECT_NE(saved.find("  <b x=\"1\">abc</b>\r\n  <b x=\"2\">d</b>\r\n  <b x=\"3\"><e/>fg</b>\r\n"
                       "  <b x=\"4\">hij</b>\r\n"),
            std::string::npos)
      << saved;
  TXMLDBManager& again = Reload();
  for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(again.Get(paths[i], -1), expected[i]);
}

// An element whose only node is an element reads as an empty value, not as
// the text of that inner element, whether it was read from the file (where
// the inner text is kept in its element) or built by writes.
TEST_F(StoreTest, AnElementHoldingOneElementReadsAsAnEmptyValue) {
  TXMLDBManager& loaded = LoadText("<r><a><b>1</b></a><a><b>2</b></a><a>x</a></r>");
  EXPECT_EQ(loaded.Get("a", -1), "x");
  EXPECT_EQ(loaded.Get("a=2.b", -1), "");
  TXMLDBManager& built = LoadText("<r/>");
  built.Put("c.b=1");
  built.Put("d=x");
  EXPECT_EQ(built.Get("c", -1), "");
  ASSERT_TRUE(built.Save());
  EXPECT_EQ(Reload().Get("c", -1), "");
}

TEST(CatalogueWriter, EscapesMarkupInTextAndAttributes) {
  EXPECT_EQ(EscapeXMLText("a<b>&\"c'"), "a&lt;b&gt;&amp;\"c'");
  EXPECT_EQ(EscapeXMLAttribute("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'");
  EXPECT_EQ(EscapeXMLText("  "), "&#32;&#32;");
  EXPECT_EQ(EscapeXMLText("a b"), "a b");
}

// ---- Loading and saving never lose the catalogue ------------------------------

TEST_F(StoreTest, UnreadableCatalogueGivesAReasonAndWritesNothing) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string expectInReason;
  };
  const Case cases[] = {
      {"broken", ReadWholeFile(kFixtures + "broken.xml"), "ligne 5"},
      {"empty", "", "Articles.xml"},
      {"text", "pas du xml", "Articles.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(fFile, c.bytes);
    std::string reason;
    {
      std::unique_ptr<TXMLDBManager> store = TXMLDBManager::Create(fFile, reason);
      EXPECT_EQ(store, nullptr);
    }
    EXPECT_NE(reason.find(fFile), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.expectInReason), std::string::npos) << reason;
    EXPECT_EQ(ReadWholeFile(fFile), c.bytes);
    EXPECT_EQ(fDir.Names(), std::vector<std::string>{"Articles.xml"});
  }
  std::string reason;
  EXPECT_EQ(TXMLDBManager::Create((fDir / "absent.xml").string(), reason), nullptr);
  EXPECT_NE(reason.find("absent.xml"), std::string::npos);
  EXPECT_EQ(TXMLDBManager::Create(fDir.Path().string(), reason), nullptr);
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"Articles.xml"});
  EXPECT_TRUE(fMessages.Errors().empty());
}

// Elements nested Levels deep, the root being the first, on one line.
std::string NestedText(int Levels) {
  std::string text;
  text.reserve(size_t(Levels) * 7);
  for (int i = 0; i < Levels; ++i) text += "<n>";
  text += "x";
  for (int i = 0; i < Levels; ++i) text += "</n>";
  return text;
}

// The same text in UTF-16, little-endian, with its byte order mark.
std::string Utf16Le(const std::string& Ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : Ascii) bytes += std::string{c, '\0'};
  return bytes;
}

TEST_F(StoreTest, NotWellFormedCatalogueIsRefusedWithWhatAndWhere) {
  struct Case {
    std::string name, bytes, what, where;
  };
  const std::string decl = "<?xml version=\"1.0\"?>\r\n";
  const Case cases[] = {
      {"undefined entity", decl + "<r>\r\n  <a>x&nbsp;y</a>\r\n</r>\r\n",
       "référence d'entité non définie : &nbsp;", "ligne 3, colonne 7"},
      {"entity in an attribute", decl + "<r>\r\n<a b=\"&eacute;\"/></r>", "&eacute;", "ligne 3"},
      {"entity on a later line of a text", "<r><a>un\r\ndeux\r\ntrois &bad;</a></r>", "&bad;",
       "ligne 3, colonne 7"},
      {"lone ampersand", "<r><a>A & B</a></r>", "caractère & hors d'une référence", "ligne 1"},
      {"reference to NUL", "<r><a>A&#0;B</a></r>", "référence de caractère invalide : &#0;",
       "ligne 1"},
      {"reference beyond Unicode", "<r><a>&#x110000;</a></r>", "&#x110000;", "ligne 1"},
      {"duplicate attribute", decl + "<r>\r\n<article code=\"1\" code=\"2\"/></r>",
       "attribut code en double dans l'élément article", "ligne 3"},
      {"text after the root", decl + "<r/>\r\nsuite", "texte après l'élément racine", "ligne 3"},
      {"second root", decl + "<r/>\r\n<s/>", "second élément racine après r : s", "ligne 3"},
      {"DOCTYPE after the root", "<r/><!DOCTYPE r>", "DOCTYPE après l'élément racine", "ligne 1"},
      {"text before the root", "avant<r/>", "texte avant l'élément racine", "ligne 1"},
      {"declaration not first", "<!-- c --><?xml version=\"1.0\"?><r/>",
       "déclaration XML ailleurs qu'en tête", "ligne 1"},
      {"no root", "<!-- rien -->", "aucun élément racine", ""},
      {"nested one level too deep", NestedText(CONST_MAX_CATALOGUE_DEPTH + 1),
       "éléments imbriqués sur plus de 256 niveaux", "ligne 1, colonne 770"},
      // 1.4 MB nested 200,000 levels: refused before anything walks it.
      {"nested 200000 levels", NestedText(200000), "plus de 256 niveaux", "ligne 1"},
      {"undefined entity in UTF-16", Utf16Le("<r><a>&nbsp;</a></r>"), "&nbsp;", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(fFile, c.bytes);
    std::string reason;
    EXPECT_EQ(TXMLDBManager::Create(fFile, reason), nullptr);
    EXPECT_NE(reason.find(fFile), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.what), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.where), std::string::npos) << reason;
    // Refused is never rewritten.
    EXPECT_EQ(ReadWholeFile(fFile), c.bytes);
    EXPECT_EQ(fDir.Names(), std::vector<std::string>{"Articles.xml"});
  }
  EXPECT_TRUE(fMessages.Errors().empty());
}

TEST_F(StoreTest, WellFormedCatalogueLoadsWithItsReferencesDecoded) {
  struct Case {
    std::string name, bytes, path, value;
  };
  const Case cases[] = {
      {"predefined and numeric references",
       "<r><a>&lt;&gt;&amp;&quot;&apos; &#233;&#xE9;&#x1F600;&#9;</a></r>", "a",
       "<>&\"' éé\xF0\x9F\x98\x80\t"},
      {"references in an attribute", "<r><a k=\"A&amp;B&#x3D;\"><v>1</v></a></r>",
       "a-k=" + EscapePathValue("A&B=") + ".v", "1"},
      // An "&" the parse cannot place sends the decoding to the checks.
      {"an & in a comment", "<r><!-- a & b --><a>x &amp; y &#233;</a></r>", "a", "x & y é"},
      {"an & in a CDATA section", "<r><c><![CDATA[&nbsp; & co]]></c><a>&lt;</a></r>", "c",
       "&nbsp; & co"},
      {"attribute decoded by the checks", "<!-- & --><r><a k=\"A&#38;B\"><v>2</v></a></r>",
       "a-k=" + EscapePathValue("A&B") + ".v", "2"},
      {"comments and processing instructions after the root",
       "<?xml version=\"1.0\"?>\r\n<r><a>1</a></r>\r\n<!-- fin -->\r\n<?pi x?>\r\n", "a", "1"},
      {"UTF-16", Utf16Le("<r><a>A&amp;B</a></r>"), "a", "A&B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fStore.reset();  // saved now, not over the next case's file
    TXMLDBManager& db = LoadText(c.bytes);
    EXPECT_EQ(db.Get(c.path, -1), c.value);
    // Saved and read again, the value is the same.
    ASSERT_TRUE(SaveWhole(db));
    EXPECT_EQ(Reload().Get(c.path, -1), c.value);
  }
  EXPECT_TRUE(fMessages.Errors().empty());
}

// ---- Text XML cannot hold ---------------------------------------------------

struct TFileIdentity {
  ino_t Inode;
  fs::file_time_type Time;
  bool operator==(const TFileIdentity&) const = default;
};
TFileIdentity IdentityOf(const std::string& File) {
  struct stat st {};
  ::stat(File.c_str(), &st);
  return {st.st_ino, fs::last_write_time(File)};
}

// No write can put into the catalogue text a reader refuses: the value is
// not written, nothing is created for it, and the warning shows where the bad
// byte is without the byte itself.
TEST_F(StoreTest, WritesOfTextXmlCannotHoldWriteNothing) {
  using namespace std::string_literals;
  TXMLDBManager& db = LoadText(
      "<?xml version=\"1.0\"?><r><articles><article code=\"1\"><d>avant</d></article>"
      "</articles></r>");
  const TFileIdentity loaded = IdentityOf(fFile);
  struct Case {
    std::string value;
    std::string where;  // the warning's end
  };
  const Case cases[] = {
      {"CR\xE8ME", "valeur position 3 octet 0xE8"},
      {"a\x01", "valeur position 2 octet 0x01"},
      {"ABC\0DEF GHI"s, "valeur position 4 octet 0x00"},
      {"x\xEF\xBF\xBF", "valeur position 2 octet 0xEF"},
      {"\xED\xA0\x80", "valeur position 1 octet 0xED"},
      {"\xC0\xAF", "valeur position 1 octet 0xC0"},
  };
  const std::string refused =
      "TXMLDBManager.PUT : texte refusé (UTF-8 invalide ou caractère interdit en XML) : ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    fMessages.Clear();
    EXPECT_EQ(db.Put(ByCode("1") + ".d=" + EscapePathValue(c.value)), "");
    EXPECT_EQ(db.Put(ByCode("2") + ".d=" + EscapePathValue(c.value)), "");
    EXPECT_EQ(db.Put(ByCode("1") + ".neuf.d=" + EscapePathValue(c.value)), "");
    EXPECT_EQ(fMessages.Warnings(), std::vector<std::string>(3, refused + c.where));
  }
  // An attribute value or a name it would create: nothing at all is created,
  // not even the elements above it.
  struct Creation {
    std::string path;
    std::string where;
  };
  const Creation creations[] = {
      {ByCode("CR\xE8ME") + ".d=x", "valeur d'attribut position 3 octet 0xE8"},
      {"liste.x-k=" + EscapePathValue("\x01") + ".d=1", "valeur d'attribut position 1 octet 0x01"},
      {"liste.n\xE8.d=1", "nom d'élément position 2 octet 0xE8"},
      {"liste.x-k\x7F\xFF=1.d=1", "nom d'attribut position 3 octet 0xFF"},
  };
  for (const Creation& c : creations) {
    SCOPED_TRACE(c.where);
    fMessages.Clear();
    EXPECT_EQ(db.Put(c.path), "");
    EXPECT_EQ(fMessages.Warnings(), std::vector<std::string>{refused + c.where});
  }
  EXPECT_EQ(db.Get("articles.article.d", -1), "avant");
  EXPECT_EQ(db.Count("articles.article"), 1u);
  EXPECT_EQ(db.Count("liste"), 0u);
  EXPECT_EQ(db.Count(ByCode("1") + ".neuf"), 0u);
  // Nothing changed: the save leaves the file as it was read.
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(IdentityOf(fFile), loaded);

  // Accented text and the control characters XML allows are written.
  fMessages.Clear();
  EXPECT_EQ(db.Put(ByCode("1") + ".d=" + EscapePathValue("CR\xC3\x88ME\tSOLAIRE")), "ok");
  EXPECT_EQ(db.Get(ByCode("1") + ".d", -1), "CR\xC3\x88ME\tSOLAIRE");
  EXPECT_TRUE(fMessages.Warnings().empty());
}

// Files written before the store refused such text: each loads with one
// warning at the first place that holds some (line and column of the file,
// what stands there, never the raw byte), and saves back unchanged in meaning.
TEST_F(StoreTest, AFileHoldingTextXmlCannotHoldLoadsWithOneWarningAtItsFirstPlace) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string place;  // "" when the file holds no such text
    std::string path;   // a value read before and after a save
    std::string value;
  };
  const Case cases[] = {
      {"Latin-1 byte in a text",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<r>\r\n  <a>CR\xE8ME</a>\r\n"
       "  <b>\x01</b>\r\n</r>\r\n",
       "ligne 3, colonne 8 : octet 0xE8", "a", "CR\xE8ME"},
      {"control byte in an attribute", "<r>\r\n<a k=\"x\x01\"><v>1</v></a>\r\n</r>",
       "ligne 2, colonne 8 : octet 0x01", "a-k=x\x01.v", "1"},
      {"reference to a control character", "<r>\r\n  <a>x&amp;y&#1;</a>\r\n</r>",
       "ligne 2, colonne 13 : référence &#1;", "a", "x&y\x01"},
      {"reference to U+FFFF in an attribute", "<r><a k=\"&#xFFFF;\"><v>2</v></a></r>",
       "ligne 1, colonne 10 : référence &#xFFFF;", "a-k=\xEF\xBF\xBF.v", "2"},
      {"references before it in the same value", "<r><a>x&#13;&#10;y&#x1F;</a></r>",
       "ligne 1, colonne 19 : référence &#x1F;", "a", "x\r\ny\x1F"},
      {"a reference first", "<r><a>&#2;</a><b>\xFF</b></r>", "ligne 1, colonne 7 : référence &#2;",
       "b", "\xFF"},
      {"a raw byte first", "<r><a>\xFF</a><b>&#2;</b></r>", "ligne 1, colonne 7 : octet 0xFF", "b",
       "\x02"},
      {"a reference in a comment stands for nothing", "<r><!-- &#1; --><a>&#9;ok</a></r>", "", "a",
       "\tok"},
      {"Latin-1 declared as such",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>CR\xC8ME</a></r>", "", "a",
       "CR\xC3\x88ME"},
      {"UTF-16", Utf16Le("<r><a>x&#1;</a></r>"), "octet 0x01", "a", "x\x01"},
  };
  const std::string warning =
      "TXMLDBManager.Create : texte que XML 1.0 n'admet pas (UTF-8 invalide ou caractère "
      "interdit), gardé tel quel : ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fStore.reset();
    fMessages.Clear();
    TXMLDBManager& db = LoadText(c.bytes);
    // A notice: the load runs before the server's trace exists.
    const std::vector<std::string> warnings = TraceLinesStartingWith(warning);
    if (c.place.empty()) {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0].rfind(warning + fFile + " ", 0), 0u) << warnings[0];
      EXPECT_EQ(warnings[0].substr(warnings[0].size() - c.place.size()), c.place) << warnings[0];
    }
    EXPECT_EQ(db.Get(c.path, -1), c.value);
    // Unchanged, it is not written again: the file stays as it was.
    ASSERT_TRUE(db.Save());
    EXPECT_EQ(ReadWholeFile(fFile), c.bytes);
    // Changed elsewhere, it is written whole and reads back the same.
    db.Put("ajout=1");
    ASSERT_TRUE(db.Save());
    fMessages.Clear();
    EXPECT_EQ(Reload().Get(c.path, -1), c.value);
    EXPECT_EQ(TraceLinesStartingWith(warning).size(), c.place.empty() ? 0u : 1u);
  }
  EXPECT_TRUE(fMessages.Errors().empty());
}

TEST_F(StoreTest, CatalogueNestedToTheLimitIsReadWrittenAndSaved) {
  TXMLDBManager& db = LoadText(NestedText(CONST_MAX_CATALOGUE_DEPTH));
  std::string leaf;  // the path from under the root to the innermost element
  for (int i = 1; i < CONST_MAX_CATALOGUE_DEPTH; ++i) leaf += i > 1 ? ".n" : "n";
  EXPECT_EQ(db.Get(leaf, -1), "x");
  EXPECT_EQ(db.Put(leaf + "=y"), "ok");
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(Reload().Get(leaf, -1), "y");
  fStore->Delete("n");
  EXPECT_EQ(fStore->Get(leaf, -1), "");
}

// What makes changes durable is the log beside the catalogue, and what
// writes the file its checkpoints: a store that goes writes nothing.
TEST_F(StoreTest, DestructionWritesNothing) {
  Load();
  const std::string before = ReadWholeFile(fFile);
  fStore->Put(ByCode("A") + ".designation=CHANGÉ");
  fStore.reset();
  EXPECT_EQ(ReadWholeFile(fFile), before);
}

TEST_F(StoreTest, SaveThatRunsOutOfSpaceLeavesTheOldFileWhole) {
  TXMLDBManager& db = Load();
  db.Put(ByCode("A") + ".designation=CHANGÉ");
  const std::string old = ReadWholeFile(fFile);
  // A file size limit makes writes fail as a full disk would, even for root.
  bool ok = true;
  {
    testing::TFileSizeLimit fullDisk(400);
    ASSERT_TRUE(fullDisk.Set());
    ok = db.Save();
  }

  EXPECT_FALSE(ok);
  ASSERT_EQ(fMessages.Errors().size(), 1u);
  EXPECT_NE(fMessages.Errors()[0].find("TXMLDBManager.Save"), std::string::npos);
  EXPECT_NE(fMessages.Errors()[0].find(fFile), std::string::npos);
  EXPECT_EQ(ReadWholeFile(fFile), old);
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"Articles.xml"});
  // The store goes on: the document is unchanged and the next save works.
  EXPECT_EQ(db.Get(ByCode("A") + ".designation", -1), "CHANGÉ");
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(Reload().Get(ByCode("A") + ".designation", -1), "CHANGÉ");
}

TEST_F(StoreTest, SaveWhoseRenameFailsReportsAndLeavesNoTemporaryFile) {
  TXMLDBManager& db = Load();
  // The catalogue's place is taken by a directory: the final rename fails.
  fs::remove(fFile);
  fs::create_directories(fs::path(fFile) / "occupied");
  EXPECT_FALSE(db.Save());
  ASSERT_EQ(fMessages.Errors().size(), 1u);
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"Articles.xml"});
  EXPECT_TRUE(fs::is_directory(fFile));
  EXPECT_EQ(db.Get(ByCode("A") + ".designation", -1), "PRÉFIXE SEUL");
  // Once the place is free again, saving works.
  fs::remove_all(fFile);
  EXPECT_TRUE(db.Save());
  EXPECT_EQ(ReadWholeFile(fFile), ReadWholeFile(kFixtures + "catalogue.xml"));
}

}  // namespace
}  // namespace vorelan
