// The box that says why the server cannot start, in the operator's words:
// each kind names what it is about in full and says what to do, never a
// command line to type (but the options' help for wrong options), in
// French and in English; the details are the reason, its names in full.
#include "app/win32/start_failure_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorelan {
namespace {

using TKind = TStartFailure::TKind;

// The data folder as a French pharmacy's Windows would write it.
std::string FullPath(const std::string& AName) {
  // A colon marks a name that already has its drive, such as D:\Gone, so it comes back unchanged
  // instead of being put behind the folder below.
  if (AName.find(':') != std::string::npos) return AName;
  std::string full = "C:\\Pharmacie Été";
  // Answered apart, since the joining below would turn "." into the folder followed by "\.".
  if (AName == ".") return full;
  // Only the dot is cut from "./Data/Articles.xml", so its slash stays as the separator and the
  // loop turns it into a backslash; a bare "Data" gets its own.
  std::string rest = AName.rfind("./", 0) == 0 ? AName.substr(1) : "\\" + AName;
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  return full + rest;
}

// One failure and what its text must hold: Says in both languages, English or French in its own
// only, and Details whether the details label appears at all. An empty Says checks nothing.
struct TCase {
  TKind Kind;
  std::string Reason;
  std::vector<std::string> Says;  // in both languages
  std::string English;
  std::string French;
  bool Details;
};

TEST(StartFailureText, EachKindSaysWhatItIsAboutInFullAndWhatToDo) {
  // Must equal what FullPath gives for "./Data", as the rows build their expected paths on it.
  const std::string data = "C:\\Pharmacie Été\\Data";
  const std::vector<TCase> cases = {
      {TKind::CommandLine,
       "unknown option '--frob'",
       {"vorelan-server-console --help"},
       "options it does not know",
       "options qu'il ne connaît pas",
       true},
      {TKind::NoDataDirectory,
       "cannot work in the data directory 'D:\\Gone': File not found",
       {"D:\\Gone."},
       "cannot open its data folder",
       "ne peut pas ouvrir",
       true},
      {TKind::NoDataFolder,
       "cannot load the catalogue ./Data/Articles.xml: the data directory ./Data does not exist "
       "(vorelan-server --init creates an empty one)",
       {data, "C:\\Pharmacie Été,"},
       "does not exist",
       "n'existe pas",
       false},
      {TKind::AlreadyRunning,
       "another Vorelan server (or maintenance run) is already working on ./Data",
       {data, "Vorelan Server"},
       "already running",
       "fonctionne déjà",
       true},
      {TKind::DataFolderUnusable,
       "the data directory C:\\x cannot be written (Access denied)",
       {data},
       "administrator",
       "administrateur",
       true},
      {TKind::System,
       "cannot install the signal handlers: Access denied",
       {},
       "cannot start",
       "ne peut pas démarrer",
       true},
      {TKind::Settings,
       "the setting ArticlesServerPort of section [general] in ./Data/Parametres.ini is 'x'",
       {data + "\\Parametres.ini"},
       "Notepad",
       "Bloc-notes",
       true},
      {TKind::NoCatalogue,
       "cannot load the catalogue ./Data/Articles.xml (vorelan-server --init creates an empty one)",
       {data + "\\Articles.xml", data + "\\Backups"},
       "is missing",
       "introuvable",
       false},
      {TKind::Catalogue,
       "cannot load the catalogue ./Data/Articles.xml: damaged frame at 120",
       {data + "\\Articles.xml", data + "\\Backups"},
       "cannot read",
       "ne peut pas lire",
       true},
  };
  for (const TCase& c : cases) {
    // The third value is filled for NoDataDirectory alone. Its row looks for "D:\Gone." with the
    // full stop, which the quoted path in the reason cannot satisfy.
    const TStartFailure failure{c.Kind, c.Reason,
                                c.Kind == TKind::NoDataDirectory ? "D:\\Gone" : ""};
    for (const TOperatorLanguage language :
         {TOperatorLanguage::English, TOperatorLanguage::French}) {
      const bool french = language == TOperatorLanguage::French;
      const std::string text = StartFailureText(failure, language, FullPath);
      // The searches below print only positions, so a failure also needs the whole text to be
      // understood.
      SCOPED_TRACE(text);
      for (const std::string& says : c.Says) EXPECT_NE(text.find(says), std::string::npos) << says;
      EXPECT_NE(text.find(french ? c.French : c.English), std::string::npos);
      // Some reasons carry "--init" and "./Data" themselves, so copying a reason unaltered into
      // the details fails here.
      EXPECT_EQ(text.find("--init"), std::string::npos);
      EXPECT_EQ(text.find("./Data"), std::string::npos);
      // Comparing two booleans catches an unwanted label as well as a missing one.
      EXPECT_EQ(text.find(french ? "Détails : " : "Details: ") != std::string::npos, c.Details);
    }
  }
}

// The reason holds two relative names, one ended by a colon and one by a comma. Each must be
// completed without its punctuation: FullPath would return "./Data/Articles.xml:" unchanged
// because of the colon.
TEST(StartFailureText, TheDetailsNameTheDataFolderInFull) {
  const TStartFailure failure{
      TKind::Catalogue,
      "cannot load the catalogue ./Data/Articles.xml: ./Data/Articles.wal, offset 88: damaged", ""};
  const std::string text = StartFailureText(failure, TOperatorLanguage::English, FullPath);
  // Searching from the label onwards ties both full paths to the details, not to the sentence
  // before them.
  EXPECT_NE(text.find("Details: cannot load the catalogue C:\\Pharmacie Été\\Data\\Articles.xml: "
                      "C:\\Pharmacie Été\\Data\\Articles.wal, offset 88: damaged"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace vorelan
