// The empty value (a leaf holding one empty text node, as a write of "" leaves
// it) and the leaf holding no node, told apart wherever a catalogue is read
// again: from every way a file may spell them, across a save and a reload,
// and through the write-ahead log, its records' images and its whole
// documents, old logs included.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "store/log_change.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/store/logged_changes.h"
#include "tests/unit/store/store_paths.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

using testing::ByCode;
using testing::ReadWholeFile;
using testing::Replay;
using testing::TakeThroughTheLog;
using testing::WriteWholeFile;

// A node and everything below it as text, with what reads cannot show: an
// element's own text (kept in the element, "own=") apart from a text node
// of its own.
std::string ShapeOf(pugi::xml_node Node) {
  switch (Node.type()) {
    case pugi::node_pcdata: return "text(" + std::string(Node.value()) + ")";
    case pugi::node_cdata: return "cdata(" + std::string(Node.value()) + ")";
    case pugi::node_comment: return "comment";
    case pugi::node_element: break;
    default: return "other";
  }
  std::string shape = "<" + std::string(Node.name());
  if (Node.text().data() == Node) shape += " own=" + std::string(Node.value());
  shape += ">";
  for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
    shape += ShapeOf(child);
  }
  return shape + "</>";
}

// The element Names lead to from the root element, each the first child of
// its name.
pugi::xml_node ElementAt(const TXMLDBManager& Store, const std::vector<std::string>& Names) {
  pugi::xml_node node = Store.Document().document_element();
  for (const std::string& name : Names) node = node.child(name.c_str());
  return node;
}

// Three articles, a value in the first and third one's d, Inner in the
// second one.
std::string ThreeArticles(const std::string& Inner) {
  return "<c><articles><article code=\"1\"><d>a</d></article><article code=\"2\">" + Inner +
         "</article><article code=\"3\"><d>c</d></article></articles></c>\r\n";
}

class EmptyValueTest : public ::testing::Test {
 protected:
  std::unique_ptr<TXMLDBManager> Load(const std::string& Text) {
    WriteWholeFile(fFile, Text);
    std::string reason;
    std::unique_ptr<TXMLDBManager> store = TXMLDBManager::Create(fFile, reason);
    EXPECT_NE(store, nullptr) << reason;
    return store;
  }

  // The element of the second article that Names lead to.
  static pugi::xml_node InSecond(const TXMLDBManager& Store,
                                 const std::vector<std::string>& Names) {
    pugi::xml_node node = ElementAt(Store, {"articles"}).first_child().next_sibling();
    for (const std::string& name : Names) node = node.child(name.c_str());
    return node;
  }

  // The shape a write of the empty value gives a leaf named Name that held a
  // value.
  std::string WrittenEmpty(const std::string& Name) {
    std::unique_ptr<TXMLDBManager> store = Load("<c><" + Name + ">x</" + Name + "></c>");
    store->Put(Name + "=");
    return ShapeOf(ElementAt(*store, {Name}));
  }

  // The changes a store logs while Steps run on it, through the bytes the
  // log keeps; After: its document then.
  std::vector<TLoggedChange> Logged(const std::string& Text,
                                    const std::vector<std::vector<std::string>>& Steps,
                                    std::string& After) {
    std::unique_ptr<TXMLDBManager> store = Load(Text);
    store->TrackChanges();
    std::vector<TLoggedChange> changes;
    for (const std::vector<std::string>& puts : Steps) {
      for (const std::string& put : puts) store->Put(put);
      changes.push_back(TakeThroughTheLog(*store));
    }
    After = store->DocumentText();
    return changes;
  }

  testing::MessageCapture fMessages;
  testing::TTempDir fDir;
  std::string fFile = (fDir / "Articles.xml").string();
};

// Every spelling of a leaf with start and end tags and nothing kept between
// reads as the empty value, every empty-element tag as no node, wherever the
// leaf stands and whatever the file starts with.
TEST_F(EmptyValueTest, AFileGivesTheEmptyValueOfEachLeafWrittenWithAnEndTag) {
  struct TCase {
    const char* What;
    std::string Inner;              // of the second article
    std::vector<std::string> Leaf;  // below the second article
    bool Empty;
  };
  const TCase cases[] = {
      {"start and end tags", "<d></d>", {"d"}, true},
      {"white space in the start tag", "<d ></d>", {"d"}, true},
      {"white space in the end tag", "<d></d \r\n>", {"d"}, true},
      {"an attribute", "<d a=\"1\"></d>", {"d"}, true},
      {"an attribute decoded", "<d a=\"a&amp;b\" b='x&#10;\"'></d>", {"d"}, true},
      {"white space between the tags", "<d> \r\n\t</d>", {"d"}, true},
      {"an empty CDATA section", "<d><![CDATA[]]></d>", {"d"}, true},
      {"two empty CDATA sections", "<d><![CDATA[]]><![CDATA[]]></d>", {"d"}, true},
      {"a comment after it", "<d></d><!-- n -->", {"d"}, true},
      {"text after it", "<d></d>texte", {"d"}, true},
      {"a CDATA section after it", "<d></d><![CDATA[t]]>", {"d"}, true},
      {"last in its block", "<s><e>1</e><d></d>\r\n  </s>", {"s", "d"}, true},
      {"inside an element of its name", "<d><d></d></d>", {"d", "d"}, true},
      {"an empty-element tag", "<d/>", {"d"}, false},
      {"white space before its end", "<d />", {"d"}, false},
      {"an attribute, empty-element", "<d a=\"1\"/>", {"d"}, false},
      {"an attribute decoded, empty-element", "<d a=\"a&amp;b\" b='&lt;/d&gt;'/>", {"d"}, false},
      {"a comment after the empty-element tag", "<d/><!-- n -->", {"d"}, false},
      {"text after the empty-element tag", "<d/>texte", {"d"}, false},
      {"last in its block, empty-element", "<s><e>1</e><d/>\r\n  </s>", {"s", "d"}, false},
      {"inside an element of its name, empty-element", "<d><d/></d>", {"d", "d"}, false},
  };
  // How the file starts: as the store writes it; with a byte order mark; with
  // an "&" in a comment, which has the load decode the references itself.
  const std::string starts[] = {
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n",
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n",
      "<!-- a & b -->\r\n",
  };
  const std::string empty = WrittenEmpty("d");
  for (const std::string& start : starts) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.What) + ", file starting " + start.substr(0, 8));
      std::unique_ptr<TXMLDBManager> store = Load(start + ThreeArticles(c.Inner));
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(ShapeOf(InSecond(*store, c.Leaf)), c.Empty ? empty : "<d></>");
      if (c.Leaf.size() == 1) {
        EXPECT_EQ(store->Get("articles.article.d", -1), c.Empty ? "a;;c" : "a;c");
      }
    }
  }
  EXPECT_TRUE(fMessages.Warnings().empty());
}

// The last element of the file ends where the text ends, a last byte the
// parse overwrites.
TEST_F(EmptyValueTest, TheEndOfTheFileEndsTheLastLeafAsWritten) {
  struct TCase {
    std::string Text;
    bool Empty;
  };
  const TCase cases[] = {
      {"<c><d></d></c>", true},
      {"<c><d></d></c>\r\n", true},
      {"<c><d></d></c>\r\n<!-- fin -->", true},
      {"<c><e><d></d></e></c>", true},
      {"<c><d/></c>", false},
      {"<c><d /></c>\r\n", false},
      {"<c><e><d/></e></c>", false},
  };
  const std::string empty = WrittenEmpty("d");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::unique_ptr<TXMLDBManager> store = Load(c.Text);
    ASSERT_NE(store, nullptr);
    pugi::xml_node leaf = ElementAt(*store, {"d"});
    if (!leaf) leaf = ElementAt(*store, {"e", "d"});
    EXPECT_EQ(ShapeOf(leaf), c.Empty ? empty : "<d></>");
  }
}

// A file in another encoding is converted before its parse, and the text
// the parse read is no longer the file's: its leaves with an end tag read
// as they always have, as no node.
TEST_F(EmptyValueTest, AFileInAnotherEncodingLoadsItsEndTagsAsNoNode) {
  const std::string text = "<?xml version=\"1.0\" encoding=\"utf-16\"?><c><d></d><e>x</e></c>";
  std::string utf16 = "\xFF\xFE";
  for (const char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  std::unique_ptr<TXMLDBManager> store = Load(utf16);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(ShapeOf(ElementAt(*store, {"d"})), "<d></>");
  EXPECT_EQ(store->Get("e", -1), "x");
}

// A value emptied by a write reads back as the empty value once saved and
// loaded again, a leaf without node as none, and the file loaded and saved
// again unchanged is the same bytes.
TEST_F(EmptyValueTest, AnEmptyValueReadsBackAsOneAfterASaveAndAReload) {
  std::unique_ptr<TXMLDBManager> store = Load(ThreeArticles("<d>b</d><e/>"));
  store->Put(ByCode("2") + ".d=");
  store->Put(ByCode("2") + ".f=");
  const std::string empty = ShapeOf(InSecond(*store, {"d"}));
  ASSERT_TRUE(store->Save());
  const std::string saved = ReadWholeFile(fFile);
  EXPECT_NE(saved.find("      <d></d>\r\n      <e/>\r\n      <f></f>\r\n"), std::string::npos)
      << saved;
  store.reset();

  std::unique_ptr<TXMLDBManager> again = Load(saved);
  EXPECT_EQ(ShapeOf(InSecond(*again, {"d"})), empty);
  EXPECT_EQ(ShapeOf(InSecond(*again, {"e"})), "<e></>");
  EXPECT_EQ(ShapeOf(InSecond(*again, {"f"})), WrittenEmpty("f"));
  EXPECT_EQ(again->Get("articles.article.d", 3), "a;;c");
  EXPECT_EQ(again->DocumentText(), saved);
}

// A generated catalogue with both spellings in it is written back byte for
// byte, each empty designation keeping its article's place in the column.
TEST_F(EmptyValueTest, ACatalogueWithBothSpellingsSavesBackItsOwnBytes) {
  constexpr int kArticles = 200;
  std::string text = testing::TCatalogueGenerator().Text(kArticles);
  int emptied = 0;
  for (size_t at = text.find("<designation>"); at != std::string::npos;
       at = text.find("<designation>", at + 1)) {
    if (++emptied % 7 != 0) continue;
    const size_t end = text.find("</designation>", at);
    text.replace(at, end - at, "<designation>");
  }
  for (size_t at = text.find("<poids>"); at != std::string::npos; at = text.find("<poids>", at)) {
    const size_t end = text.find("</poids>", at);
    text.replace(at, end + 8 - at, "<poids/>");
  }
  std::unique_ptr<TXMLDBManager> store = Load(text);
  EXPECT_EQ(SM->FieldCount(store->Get("articles.article.designation", -1), ';'), kArticles);
  EXPECT_EQ(store->Get("articles.article.poids", -1), "");
  EXPECT_EQ(store->DocumentText(), text);
}

// A record's image holds its empty values, which the replay gives back, and
// its leaves without node, which it leaves so.
TEST_F(EmptyValueTest, AnEmptyValueSurvivesTheReplayOfItsRecordsImage) {
  const std::string text = ThreeArticles("<d>b</d><e/>");
  std::string after;
  const std::vector<TLoggedChange> changes =
      Logged(text, {{ByCode("2") + ".d=", ByCode("2") + ".s.n="}}, after);
  ASSERT_EQ(changes.size(), 1u);
  ASSERT_EQ(changes[0].Records.size(), 1u);
  EXPECT_FALSE(changes[0].Document.has_value());
  std::unique_ptr<TXMLDBManager> store = Load(text);
  Replay(*store, changes);
  EXPECT_EQ(ShapeOf(InSecond(*store, {"d"})), WrittenEmpty("d"));
  EXPECT_EQ(ShapeOf(InSecond(*store, {"s", "n"})), WrittenEmpty("n"));
  EXPECT_EQ(ShapeOf(InSecond(*store, {"e"})), "<e></>");
  EXPECT_EQ(store->Get("articles.article.d", 3), "a;;c");
  EXPECT_EQ(store->DocumentText(), after);
  Replay(*store, changes);
  EXPECT_EQ(store->DocumentText(), after) << "replayed twice";
}

// A change above the records logs the whole document, in the file's layout:
// its empty values are given back as the file's are.
TEST_F(EmptyValueTest, AnEmptyValueSurvivesTheReplayOfAWholeDocument) {
  const std::string text = ThreeArticles("<d>b</d><e/>");
  std::string after;
  const std::vector<TLoggedChange> changes =
      Logged(text, {{ByCode("2") + ".d=", "remises.remise-taux=5.nom="}}, after);
  ASSERT_EQ(changes.size(), 1u);
  ASSERT_TRUE(changes[0].Document.has_value());
  std::unique_ptr<TXMLDBManager> store = Load(text);
  Replay(*store, changes);
  EXPECT_EQ(ShapeOf(InSecond(*store, {"d"})), WrittenEmpty("d"));
  EXPECT_EQ(ShapeOf(InSecond(*store, {"e"})), "<e></>");
  EXPECT_EQ(ShapeOf(ElementAt(*store, {"remises", "remise", "nom"})), WrittenEmpty("nom"));
  EXPECT_EQ(store->DocumentText(), after);
}

// Images logged before empty values were logged as such hold them as a
// start and an end tag: they replay as they always have, as no node.
TEST_F(EmptyValueTest, AnImageOfAnOlderLogReplaysAsItAlwaysHas) {
  std::unique_ptr<TXMLDBManager> store = Load(ThreeArticles("<d>b</d>"));
  TLoggedChange old;
  old.Records.push_back(
      {0, "article", "code", "2", false, {"<article code=\"2\"><d></d><e/></article>"}});
  Replay(*store, {old});
  EXPECT_EQ(ShapeOf(InSecond(*store, {"d"})), "<d></>");
  EXPECT_EQ(ShapeOf(InSecond(*store, {"e"})), "<e></>");
  EXPECT_EQ(store->Get("articles.article.d", -1), "a;c");
}

}  // namespace
}  // namespace vorelan
