// The server's settings: section [general] of ./Data/Parametres.ini, read and
// checked once at start-up. A malformed value stops the start-up with a
// reason naming the setting and its value, rather than leave the server
// open, deaf or without backups against the administrator's intent; so does
// an access setting the server would not read as written (a typo in its
// key, or a section it does not read), since its absence opens the server.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "net/llisten_settings.h"

namespace vorelan {

class TIniManager;

inline constexpr const char* CONST_SETTINGS_SECTION = "general";
// The UDP port; absent or not an integer: a port chosen by the system.
inline constexpr const char* CONST_SETTING_PORT = "ArticlesServerPort";
// The local IPv4 address bound; absent: every interface.
inline constexpr const char* CONST_SETTING_LISTEN_ADDRESS = "ListenAddress";
// The addresses and ranges the server hears; absent: everyone.
inline constexpr const char* CONST_SETTING_ALLOWED_CLIENTS = "AllowedClients";
// The addresses and ranges that may change the catalogue; absent: every
// client the server hears.
inline constexpr const char* CONST_SETTING_EDITING_CLIENTS = "EditingClients";
// How many daily backups of the catalogue are kept; 0 turns them off.
inline constexpr const char* CONST_SETTING_BACKUP_DAYS = "BackupDays";
inline constexpr int CONST_DEFAULT_BACKUP_DAYS = 14;
inline constexpr int CONST_MAX_BACKUP_DAYS = 36500;
// How many days of the journal of changes are kept; 0 turns it off.
inline constexpr const char* CONST_SETTING_CHANGES_DAYS = "ChangesDays";
inline constexpr int CONST_DEFAULT_CHANGES_DAYS = 365;
inline constexpr int CONST_MAX_CHANGES_DAYS = 36500;

// Every key section [general] may hold, in the order a settings file lists
// them.
inline constexpr std::array CONST_SETTINGS_KEYS = {CONST_SETTING_PORT,
                                                   CONST_SETTING_LISTEN_ADDRESS,
                                                   CONST_SETTING_ALLOWED_CLIENTS,
                                                   CONST_SETTING_EDITING_CLIENTS,
                                                   CONST_SETTING_BACKUP_DAYS,
                                                   CONST_SETTING_CHANGES_DAYS};
// The settings whose absence lets more in: missing one by a typo must stop
// the start, not open the server.
inline constexpr std::array CONST_ACCESS_SETTINGS_KEYS = {
    CONST_SETTING_LISTEN_ADDRESS, CONST_SETTING_ALLOWED_CLIENTS, CONST_SETTING_EDITING_CLIENTS};

// A section the server does not read although its name says general: in
// another case ("[General]"), or a [general] before the last one.
struct TIgnoredSettingsSection {
  std::string Name;
  // Why the server does not read it.
  std::string Why;
  // Its keys, in byte order.
  std::vector<std::string> Keys;
};

struct TServerSettings {
  // The port to listen on: 0 when the system chooses it.
  int Port = 0;
  // The port setting as written (the request log's first line shows it).
  std::string PortText;
  // Where the server listens and whom it hears.
  TListenSettings Listen;
  // The senders whose requests may change the catalogue or the barcode
  // history; the others may only read.
  TAllowedClients EditingClients;
  int BackupDays = CONST_DEFAULT_BACKUP_DAYS;
  int ChangesDays = CONST_DEFAULT_CHANGES_DAYS;
  // The keys of [general] the server does not know, in byte order: ignored,
  // but said at start-up (SettingsNotices).
  std::vector<std::string> UnknownKeys;
  // The sections named general that are not read, and their keys (none an
  // access setting): ignored, but said at start-up.
  std::vector<TIgnoredSettingsSection> IgnoredSections;
};

// Reads every setting from AIni. A port that is absent or not an integer
// (its key in another case too) is reported by the settings reader and
// gives a port chosen by the system, as it always has. False, with Reason
// for the operator, when a value is present but cannot be used: malformed,
// an address setting written empty, a key that is no setting but close to
// an access setting (LooksLikeSetting), or an access setting, or a key
// close to one, in a section named general that is not read. Any other key
// it does not know goes to UnknownKeys, and the other sections named general
// to IgnoredSections.
bool ReadServerSettings(const TIniManager& AIni, TServerSettings& Settings, std::string& Reason);

// Whether AKey, not ASetting itself, reads as ASetting mistyped: the same
// once case and separators (anything but letters and digits) are set aside,
// or but for one letter or digit missing or added.
bool LooksLikeSetting(const std::string& AKey, const std::string& ASetting);

// What start-up says about the settings it ignores, one notice a line: the
// unknown keys of [general] (with the setting each may have meant, and the
// ones there are), then each section named general that is not read. None
// when nothing is ignored.
std::vector<std::string> SettingsNotices(const TServerSettings& Settings);

// BackupDays and ChangesDays alone (the maintenance runs keep the server's
// backups and journal but open no port): absent, the default; false with
// Reason when malformed.
bool ReadBackupDays(const TIniManager& AIni, int& Days, std::string& Reason);
bool ReadChangesDays(const TIniManager& AIni, int& Days, std::string& Reason);

}  // namespace vorelan
