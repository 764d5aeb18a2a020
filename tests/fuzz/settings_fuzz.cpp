// Fuzzes the settings reader: arbitrary bytes as the settings file, then
// look-ups.
//
// The input is the file's bytes, then optionally a line "%%" and one look-up
// a line, "<section>|<key>".
//
// Invariants:
// - the sections are kept in ascending byte order of their names; names,
//   keys and values are never empty and carry no space at either end; the
//   keys of a section are unique and ascending;
// - the first section of each name gives, through Get, each of its values;
// - GetInt of a value that is no integer answers 0 with an error, and of a
//   32-bit integer answers it without one;
// - the file read with its line ends turned into CR LF holds the same
//   settings;
// - a look-up answers "" or the value some section holds for that key; the
//   optional look-up (Find) answers the same value, or nothing where Get
//   answers "", and never warns.
#include <optional>
#include <string>
#include <vector>

#include "tables/lini_manager_unit.h"
#include "tests/fuzz/fuzz_support.h"
#include "text/lstring_manager_unit.h"

namespace vorelan::fuzz {
namespace {

bool Trimmed(const std::string& St) { return !St.empty() && St.front() != ' ' && St.back() != ' '; }

// Every setting as "section\nkey\nvalue", in the reader's order.
std::vector<std::string> Settings(const TIniManager& Ini) {
  std::vector<std::string> all;
  const TMyList<TIniSection>& sections = Ini.Sections();
  for (int s = 0; s < sections.GetCount(); ++s) {
    const TIniSection* section = sections.GetItem(s);
    for (int k = 0; k < section->KeyList.GetCount(); ++k) {
      const TPairOfStrings* pair = section->KeyList.GetItem(k);
      all.push_back(section->Section + "\n" + pair->Key + "\n" + pair->Value);
    }
    if (section->KeyList.GetCount() == 0) all.push_back(section->Section);
  }
  return all;
}

void CheckStructure(const TIniManager& Ini) {
  const TMyList<TIniSection>& sections = Ini.Sections();
  for (int s = 0; s < sections.GetCount(); ++s) {
    const TIniSection* section = sections.GetItem(s);
    FUZZ_CHECK(Trimmed(section->Section), "section name [", section->Section, "]");
    if (s > 0) {
      FUZZ_CHECK(sections.GetItem(s - 1)->Section <= section->Section, "section [",
                 sections.GetItem(s - 1)->Section, "] before [", section->Section, "]");
    }
    const bool firstOfItsName = s == 0 || sections.GetItem(s - 1)->Section != section->Section;
    for (int k = 0; k < section->KeyList.GetCount(); ++k) {
      const TPairOfStrings* pair = section->KeyList.GetItem(k);
      FUZZ_CHECK(Trimmed(pair->Key) && Trimmed(pair->Value), "key [", pair->Key, "] value [",
                 pair->Value, "]");
      if (k > 0) {
        FUZZ_CHECK(section->KeyList.GetItem(k - 1)->Key < pair->Key, "keys out of order in [",
                   section->Section, "]");
      }
      if (!firstOfItsName) continue;
      FUZZ_CHECK(Ini.Get(section->Section, pair->Key) == pair->Value, "Get([", section->Section,
                 "], [", pair->Key, "]) does not give its value [", pair->Value, "]");
      TQuietLog& log = TQuietLog::Get();
      const int errorsBefore = log.Errors();
      const int32_t number = Ini.GetInt(section->Section, pair->Key);
      const bool reported = log.Errors() > errorsBefore;
      if (!SM->IsAInteger(pair->Value)) {
        FUZZ_CHECK(number == 0 && reported, "GetInt of [", pair->Value, "] gave ", number);
      } else if (pair->Value.size() <= 10) {
        const long long value = std::stoll(pair->Value);
        if (value >= INT32_MIN && value <= INT32_MAX) {
          FUZZ_CHECK(number == value && !reported, "GetInt of [", pair->Value, "] gave ", number);
        }
      }
    }
  }
}

// Every "\n" not already after "\r" becomes "\r\n".
std::string WithCrLf(std::string_view Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r')) out += '\r';
    out += Text[i];
  }
  return out;
}

}  // namespace
}  // namespace vorelan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vorelan;
  using namespace vorelan::fuzz;
  TQuietLog::Get().Clear();
  const auto [fileBytes, lookups] = SplitAtMarker(AsText(Data, Size));
  const std::string file = ScratchDir() + "/Parametres.ini";

  WriteFile(file, fileBytes);
  const TIniManager ini(file);
  CheckStructure(ini);

  WriteFile(file, WithCrLf(fileBytes));
  const TIniManager crlf(file);
  FUZZ_CHECK(Settings(crlf) == Settings(ini), "CR LF line ends change the settings");

  for (std::string_view line : SplitLines(lookups)) {
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos) continue;
    const std::string key(line.substr(bar + 1));
    const std::string section(line.substr(0, bar));
    const size_t warningsBefore = TQuietLog::Get().Warnings().size();
    const std::optional<std::string> found = ini.Find(section, key);
    FUZZ_CHECK(TQuietLog::Get().Warnings().size() == warningsBefore,
               "Find warned about an absent setting");
    const std::string value = ini.Get(section, key);
    FUZZ_CHECK(found.value_or("") == value, "Find gave [", found.value_or("(nothing)"),
               "] where Get gives [", value, "]");
    if (value.empty()) continue;
    bool held = false;
    const TMyList<TIniSection>& sections = ini.Sections();
    for (int s = 0; s < sections.GetCount() && !held; ++s) {
      const TListOfPairOfStrings& keys = sections.GetItem(s)->KeyList;
      const int at = keys.GetIndex(key);
      held =
          at < keys.GetCount() && keys.GetItem(at)->Key == key && keys.GetItem(at)->Value == value;
    }
    FUZZ_CHECK(held, "Get gave [", value, "] for key [", key, "], which no section holds");
  }
  return 0;
}
