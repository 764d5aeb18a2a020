#include "app/server_settings.h"

#include <charconv>
#include <optional>

#include "app/data_files.h"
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

// Sorts the keys of [general] the server does not read into Unknown; a key
// that is a setting in another case refuses the start.
bool ReadKeyNames(const TIniManager& AIni, std::vector<std::string>& Unknown, std::string& Reason) {
  Unknown.clear();
  for (const std::string& key : AIni.Keys(CONST_SETTINGS_SECTION)) {
    bool known = false;
    for (const char* setting : CONST_SETTINGS_KEYS) {
      if (key == setting) {
        known = true;
      } else if (LowerCase(key) == LowerCase(setting)) {
        Reason = "the key " + key + " of section [general] in " + CONST_PARAMETRE_FILENAME +
                 " is not a setting: the settings are case-sensitive; write " + setting;
        return false;
      }
    }
    if (!known) Unknown.push_back(key);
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

std::string UnknownSettingsNotice(const std::vector<std::string>& Keys) {
  std::string keys;
  for (const std::string& key : Keys) keys += (keys.empty() ? "" : ", ") + key;
  return std::string("vorelan-server: ignored in section [general] of ") +
         CONST_PARAMETRE_FILENAME + ", not a setting: " + keys + " (the settings are " +
         KnownKeysText() + ")";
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
  return ReadKeyNames(AIni, Settings.UnknownKeys, Reason) && ReadPort(AIni, Settings, Reason) &&
         ReadListen(AIni, Settings.Listen, Reason) &&
         ReadAddressList(AIni, CONST_SETTING_EDITING_CLIENTS, Settings.EditingClients, Reason) &&
         ReadBackupDays(AIni, Settings.BackupDays, Reason) &&
         ReadChangesDays(AIni, Settings.ChangesDays, Reason);
}

}  // namespace vorelan
