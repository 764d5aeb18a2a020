// Where a catalogue's fault stands is found by reading the file again: that
// read goes through the store's own file system seam, as the load did, and
// a seam that fails it still leaves the refusal or the warning said.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/lxmldbmanager_unit.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

using testing::OfKind;
using testing::TCall;
using testing::TCallKind;
using testing::TFaultyFileSystem;

class FaultPlaceTest : public ::testing::Test {
 protected:
  // What the load says of Bytes through Files: the refusal, or the trace
  // lines of the file's warning.
  std::string LoadSays(const std::string& Bytes, TFileSystem& Files) {
    testing::WriteWholeFile(fFile, Bytes);
    fMessages.Clear();
    std::string reason;
    const std::unique_ptr<TXMLDBManager> store = TXMLDBManager::Create(fFile, reason, Files);
    if (store == nullptr) return reason;
    std::string said;
    for (int i = 0; i < fMessages.Trace().Count(); ++i) said += fMessages.Trace().Line(i);
    return said;
  }
  size_t OpeningsOfTheFile(const TFaultyFileSystem& Files) const {
    size_t openings = 0;
    for (const TCall& call : Files.Log()) {
      if (call.Kind == TCallKind::OpenForReading && call.Name == fFile) ++openings;
    }
    return openings;
  }

  testing::TTempDir fDir;
  std::string fFile = testing::Utf8Name(fDir / "Articles.xml");
  testing::MessageCapture fMessages;
};

TEST_F(FaultPlaceTest, ThePlaceIsReadThroughTheStoresSeamAndSaidWhenThatReadFails) {
  struct TCase {
    const char* What;
    std::string Bytes;
    std::string Place;
  };
  const TCase cases[] = {
      {"a catalogue refused", "<r>\r\n  <a>x</b>\r\n</r>\r\n", "(ligne 2, colonne "},
      {"a raw byte XML cannot hold", "<r>\r\n<a>\xFF</a></r>", "ligne 2, colonne 4 : octet 0xFF"},
      {"a reference XML cannot hold", "<r>\r\n  <a>x&#1;</a>\r\n</r>",
       "ligne 2, colonne 7 : référence &#1;"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string bySystem = LoadSays(c.Bytes, SystemFileSystem());
    EXPECT_NE(bySystem.find(c.Place), std::string::npos) << bySystem;
    TFaultyFileSystem files;
    EXPECT_EQ(LoadSays(c.Bytes, files), bySystem);
    // Read once to load, then again for the place.
    EXPECT_GE(OpeningsOfTheFile(files), 2u);

    // The read again fails: the fault is said all the same, its place
    // counted from what could be read.
    TFaultyFileSystem failing;
    failing.FailCall(1, OfKind(TCallKind::OpenForReading));
    const std::string said = LoadSays(c.Bytes, failing);
    EXPECT_NE(said.find(fFile), std::string::npos) << said;
    EXPECT_NE(said.find("ligne "), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace vorelan
