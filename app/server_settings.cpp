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

// An address list: absent leaves List as it is (everyone).
bool ReadAddressList(const TIniManager& AIni, const char* AKey, TAllowedClients& List,
                     std::string& Reason) {
  const auto text = AIni.Find(CONST_SETTINGS_SECTION, AKey);
  if (!text) return true;
  std::string badItem;
  const std::optional<TAllowedClients> parsed = TAllowedClients::Parse(*text, badItem);
  if (!parsed) {
    Reason = BadSetting(
        AKey, *text,
        "a list of IPv4 addresses and ranges separated by commas (bad item: \"" + badItem + "\")");
    return false;
  }
  List = *parsed;
  return true;
}

bool ReadListen(const TIniManager& AIni, TListenSettings& Listen, std::string& Reason) {
  if (const auto address = AIni.Find(CONST_SETTINGS_SECTION, CONST_SETTING_LISTEN_ADDRESS)) {
    if (!ParseIPv4(*address)) {
      Reason = BadSetting(CONST_SETTING_LISTEN_ADDRESS, *address, "an IPv4 address");
      return false;
    }
    Listen.Address = *address;
  }
  return ReadAddressList(AIni, CONST_SETTING_ALLOWED_CLIENTS, Listen.AllowedClients, Reason);
}

}  // namespace

bool ReadBackupDays(const TIniManager& AIni, int& Days, std::string& Reason) {
  const std::string text =
      AIni.Find(CONST_SETTINGS_SECTION, CONST_SETTING_BACKUP_DAYS).value_or("");
  Days = CONST_DEFAULT_BACKUP_DAYS;
  if (text.empty()) return true;
  const std::optional<long long> value = IntegerValue(text);
  if (value && *value >= 0 && *value <= CONST_MAX_BACKUP_DAYS) {
    Days = static_cast<int>(*value);
    return true;
  }
  Reason = BadSetting(CONST_SETTING_BACKUP_DAYS, text,
                      "a number of days to keep backups (0 to " +
                          std::to_string(CONST_MAX_BACKUP_DAYS) + ", 0 for no backup)");
  return false;
}

bool ReadServerSettings(const TIniManager& AIni, TServerSettings& Settings, std::string& Reason) {
  return ReadPort(AIni, Settings, Reason) && ReadListen(AIni, Settings.Listen, Reason) &&
         ReadAddressList(AIni, CONST_SETTING_EDITING_CLIENTS, Settings.EditingClients, Reason) &&
         ReadBackupDays(AIni, Settings.BackupDays, Reason);
}

}  // namespace vorelan
