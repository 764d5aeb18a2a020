#include "app/server/server_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "app/catalogue/data_files.h"
#include "tables/lini_manager_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// Why start-up refuses a setting: its name, its value and what it should be.
std::string BadSetting(const std::string& AKey, const std::string& AValue,
                       const std::string& AExpected) {
  return "the setting " + AKey + " of section [general] in " + CONST_PARAMETRE_FILENAME + " is " +
         AValue + ", which is not " + AExpected;
}

// The toolkit's integers ("0", or an optional "-" then a digit 1 to 9 and
// more digits, 18 characters at most) as a number; nothing otherwise.
std::optional<long long> IntegerValue(const std::string& AText) {
  if (!SM->IsAInteger(AText)) return std::nullopt;
  long long value = 0;
  std::from_chars(AText.data(), AText.data() + AText.size(), value);
  return value;
}

// The port: an integer outside the UDP range would silently wrap to another
// port, so the operator is told instead. Absent or not an integer: reported
// by GetInt, and the system chooses.
bool ReadPort(const TIniManager& AIni, TServerSettings& Settings, std::string& Reason) {
  Settings.PortText = AIni.Get(CONST_SETTINGS_SECTION, CONST_SETTING_PORT);
  const std::optional<long long> value = IntegerValue(Settings.PortText);
  if (value && (*value < 0 || *value > 65535)) {
    Reason = BadSetting(CONST_SETTING_PORT, Settings.PortText, "a UDP port number (0 to 65535)");
    return false;
  }
  const int port = AIni.GetInt(CONST_SETTINGS_SECTION, CONST_SETTING_PORT);
  Settings.Port = value ? port : 0;
  return true;
}

// A setting whose absence opens the server wider must not be taken as absent
// when it is written without a value: the administrator meant to set it.
bool WrittenEmpty(const TIniManager& AIni, const char* AKey, const std::string& AExpected,
                  std::string& Reason) {
  if (!AIni.HasKeyWithoutValue(CONST_SETTINGS_SECTION, AKey)) return false;
  Reason = std::string("the setting ") + AKey + " of section [general] in " +
           CONST_PARAMETRE_FILENAME + " is empty, which is not " + AExpected;
  return true;
}

constexpr const char* kAddressList = "a list of IPv4 addresses and ranges separated by commas";

// An address list: absent leaves List as it is (everyone); present, it must
// name someone.
bool ReadAddressList(const TIniManager& AIni, const char* AKey, TAllowedClients& List,
                     std::string& Reason) {
  const auto text = AIni.Find(CONST_SETTINGS_SECTION, AKey);
  if (!text) return !WrittenEmpty(AIni, AKey, kAddressList, Reason);
  std::string badItem;
  const std::optional<TAllowedClients> parsed = TAllowedClients::Parse(*text, badItem);
  if (!parsed) {
    Reason =
        BadSetting(AKey, *text, std::string(kAddressList) + " (bad item: \"" + badItem + "\")");
    return false;
  }
  List = *parsed;
  return true;
}

bool ReadListen(const TIniManager& AIni, TListenSettings& Listen, std::string& Reason) {
  const auto address = AIni.Find(CONST_SETTINGS_SECTION, CONST_SETTING_LISTEN_ADDRESS);
  if (!address) {
    if (WrittenEmpty(AIni, CONST_SETTING_LISTEN_ADDRESS, "an IPv4 address", Reason)) return false;
  } else if (!ParseIPv4(*address)) {
    Reason = BadSetting(CONST_SETTING_LISTEN_ADDRESS, *address, "an IPv4 address");
    return false;
  } else {
    Listen.Address = *address;
  }
  return ReadAddressList(AIni, CONST_SETTING_ALLOWED_CLIENTS, Listen.AllowedClients, Reason);
}

std::string LowerCase(std::string AText) {
  for (char& c : AText) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return AText;
}

std::string KnownKeysText() {
  std::string text;
  for (const char* key : CONST_SETTINGS_KEYS) text += (text.empty() ? "" : ", ") + std::string(key);
  return text;
}

std::string JoinedKeys(const std::vector<std::string>& AKeys) {
  std::string text;
  for (const std::string& key : AKeys) text += (text.empty() ? "" : ", ") + key;
  return text;
}

// A key as it reads once case and separators are set aside: its letters and
// digits, in lower case.
std::string Folded(const std::string& AKey) {
  std::string folded;
  for (const char c : LowerCase(AKey)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) folded += c;
  }
  return folded;
}

// Whether ALonger is AShorter with one character added somewhere.
bool OneAdded(const std::string& AShorter, const std::string& ALonger) {
  if (ALonger.size() != AShorter.size() + 1) return false;
  size_t i = 0;
  while (i < AShorter.size() && AShorter[i] == ALonger[i]) ++i;
  return AShorter.compare(i, std::string::npos, ALonger, i + 1, std::string::npos) == 0;
}

// What the server does when an access setting is absent.
std::string WithoutAccessSetting(const std::string& ASetting) {
  if (ASetting == CONST_SETTING_LISTEN_ADDRESS) return "the server would listen on every interface";
  if (ASetting == CONST_SETTING_ALLOWED_CLIENTS) return "the server would answer every address";
  return "every client it answers could change the catalogue";
}

// The access setting AKey is or looks like; nullptr when none.
const char* AccessSettingOf(const std::string& AKey) {
  for (const char* setting : CONST_ACCESS_SETTINGS_KEYS) {
    if (AKey == setting || LooksLikeSetting(AKey, setting)) return setting;
  }
  return nullptr;
}

// Why the start stops on AKey of section ASection, which stands for the
// access setting ASetting but is not read as it: AWhy, then what to do.
std::string UnreadAccessSetting(const std::string& AKey, const std::string& ASection,
                                const std::string& ASetting, const std::string& AWhy,
                                const std::string& AWhere) {
  return "the key " + AKey + " of section [" + ASection + "] in " + CONST_PARAMETRE_FILENAME +
         " is not read as the setting " + ASetting + ": " + AWhy + "; without " + ASetting + ", " +
         WithoutAccessSetting(ASetting) + ". Write " + ASetting + AWhere;
}

// Sorts the keys of [general] the server does not read into Unknown; a key
// that looks like an access setting refuses the start.
bool ReadKeyNames(const TIniManager& AIni, std::vector<std::string>& Unknown, std::string& Reason) {
  Unknown.clear();
  for (const std::string& key : AIni.Keys(CONST_SETTINGS_SECTION)) {
    bool known = false;
    for (const char* setting : CONST_SETTINGS_KEYS) known = known || key == setting;
    if (known) continue;
    if (const char* setting = AccessSettingOf(key)) {
      const std::string why = LowerCase(key) == LowerCase(setting)
                                  ? "the keys are case-sensitive"
                                  : "it is not spelt " + std::string(setting);
      Reason = UnreadAccessSetting(key, CONST_SETTINGS_SECTION, setting, why, ", exactly so");
      return false;
    }
    Unknown.push_back(key);
  }
  return true;
}

// A section name as the settings reader matches it: lower case, without the
// spaces and control characters at its ends.
std::string LooseSectionName(const std::string& AName) {
  size_t first = 0;
  size_t last = AName.size();
  while (first < last && static_cast<unsigned char>(AName[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(AName[last - 1]) <= ' ') --last;
  return LowerCase(AName.substr(first, last - first));
}

// Every key of ASection, with or without a value, in byte order.
std::vector<std::string> KeysOf(const TIniSection& ASection) {
  std::vector<std::string> keys = ASection.KeysWithoutValue;
  for (int i = 0; i < ASection.KeyList.GetCount(); ++i) {
    keys.push_back(ASection.KeyList.GetItem(i)->Key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Why the server does not read ASection, named general loosely.
std::string WhyNotRead(const TIniSection& ASection) {
  return ASection.Section == CONST_SETTINGS_SECTION
             ? "the server reads only the last section [general]"
             : "the server reads only [general], in lower case";
}

// The sections named general that the lookups pass over: the settings
// reader reads only the first stored section not less than "general", when
// its name is general loosely. Another case sorts before "general"
// (capitals come first), and of two [general] the later in the file is
// stored first. One holding an access setting, or a key close to one,
// refuses the start.
bool ReadIgnoredSections(const TIniManager& AIni, std::vector<TIgnoredSettingsSection>& Ignored,
                         std::string& Reason) {
  Ignored.clear();
  const TMyList<TIniSection>& sections = AIni.Sections();
  const TIniSection* read = nullptr;
  for (int i = 0; i < sections.GetCount() && read == nullptr; ++i) {
    const TIniSection* section = sections.GetItem(i);
    if (section->Section < CONST_SETTINGS_SECTION) continue;
    if (LooseSectionName(section->Section) != CONST_SETTINGS_SECTION) break;
    read = section;
  }
  for (int i = 0; i < sections.GetCount(); ++i) {
    const TIniSection* section = sections.GetItem(i);
    if (section == read || LooseSectionName(section->Section) != CONST_SETTINGS_SECTION) continue;
    const std::vector<std::string> keys = KeysOf(*section);
    for (const std::string& key : keys) {
      if (const char* setting = AccessSettingOf(key)) {
        Reason = UnreadAccessSetting(key, section->Section, setting, WhyNotRead(*section),
                                     section->Section == CONST_SETTINGS_SECTION
                                         ? " in the last section [general]"
                                         : " under [general]");
        return false;
      }
    }
    if (!keys.empty()) Ignored.push_back({section->Section, WhyNotRead(*section), keys});
  }
  return true;
}

// A number of days from 0 (AOffWhat: "0 for no AOffWhat") to AMax; absent:
// ADefault.
bool ReadDays(const TIniManager& AIni, const char* AKey, int ADefault, int AMax,
              const std::string& AExpected, const std::string& AOffWhat, int& Days,
              std::string& Reason) {
  const std::string text = AIni.Find(CONST_SETTINGS_SECTION, AKey).value_or("");
  Days = ADefault;
  if (text.empty()) return true;
  const std::optional<long long> value = IntegerValue(text);
  if (value && *value >= 0 && *value <= AMax) {
    Days = static_cast<int>(*value);
    return true;
  }
  Reason = BadSetting(
      AKey, text, AExpected + " (0 to " + std::to_string(AMax) + ", 0 for no " + AOffWhat + ")");
  return false;
}

}  // namespace

bool LooksLikeSetting(const std::string& AKey, const std::string& ASetting) {
  if (AKey == ASetting) return false;
  const std::string key = Folded(AKey);
  const std::string setting = Folded(ASetting);
  return key == setting || OneAdded(key, setting) || OneAdded(setting, key);
}

std::vector<std::string> SettingsNotices(const TServerSettings& Settings) {
  std::vector<std::string> notices;
  if (!Settings.UnknownKeys.empty()) {
    std::string keys;
    for (const std::string& key : Settings.UnknownKeys) {
      keys += (keys.empty() ? "" : ", ") + key;
      for (const char* setting : CONST_SETTINGS_KEYS) {
        if (!LooksLikeSetting(key, setting)) continue;
        keys += std::string(" (meant ") + setting + "?" +
                (LowerCase(key) == LowerCase(setting) ? " the keys are case-sensitive" : "") + ")";
        break;
      }
    }
    notices.push_back(std::string("vorelan-server: ignored in section [general] of ") +
                      CONST_PARAMETRE_FILENAME + ", not a setting: " + keys +
                      "; the settings are " + KnownKeysText());
  }
  for (const TIgnoredSettingsSection& section : Settings.IgnoredSections) {
    notices.push_back("vorelan-server: section [" + section.Name + "] of " +
                      CONST_PARAMETRE_FILENAME + " is not read (" + section.Why +
                      "), ignored: " + JoinedKeys(section.Keys));
  }
  return notices;
}

bool ReadBackupDays(const TIniManager& AIni, int& Days, std::string& Reason) {
  return ReadDays(AIni, CONST_SETTING_BACKUP_DAYS, CONST_DEFAULT_BACKUP_DAYS, CONST_MAX_BACKUP_DAYS,
                  "a number of days to keep backups", "backup", Days, Reason);
}

bool ReadChangesDays(const TIniManager& AIni, int& Days, std::string& Reason) {
  return ReadDays(AIni, CONST_SETTING_CHANGES_DAYS, CONST_DEFAULT_CHANGES_DAYS,
                  CONST_MAX_CHANGES_DAYS, "a number of days to keep the journal of changes",
                  "journal", Days, Reason);
}

bool ReadServerSettings(const TIniManager& AIni, TServerSettings& Settings, std::string& Reason) {
  return ReadKeyNames(AIni, Settings.UnknownKeys, Reason) &&
         ReadIgnoredSections(AIni, Settings.IgnoredSections, Reason) &&
         ReadPort(AIni, Settings, Reason) && ReadListen(AIni, Settings.Listen, Reason) &&
         ReadAddressList(AIni, CONST_SETTING_EDITING_CLIENTS, Settings.EditingClients, Reason) &&
         ReadBackupDays(AIni, Settings.BackupDays, Reason) &&
         ReadChangesDays(AIni, Settings.ChangesDays, Reason);
}

}  // namespace vorelan
