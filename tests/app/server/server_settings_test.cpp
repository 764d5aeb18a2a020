// The settings of section [general], read and checked once at start-up: a
// table of settings files, what each gives, and the ones refused (with the
// setting and its value named).
#include "app/server/server_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tables/lini_manager_unit.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {
namespace {

// Reads the settings from a Parametres.ini that holds Ini.
bool ReadSettingsOf(const std::string& Ini, TServerSettings& Settings, std::string& Reason) {
  TTempDir dir;
  WriteWholeFile(dir / "Parametres.ini", Ini);
  return ReadServerSettings(TIniManager((dir / "Parametres.ini").string()), Settings, Reason);
}

struct TSettingsCase {
  const char* Name;
  std::string Ini;
  // Read: what the settings hold.
  int Port;
  std::string PortText;
  std::string Address;
  // An address the allow-list must hear and one it must not ("" : none).
  std::string Heard, NotHeard;
  int BackupDays;
};

TEST(ServerSettings, EachSettingIsReadWithItsDefault) {
  const TSettingsCase cases[] = {
      {"all defaults", "[general]\nArticlesServerPort=7000\n", 7000, "7000", "0.0.0.0",
       "192.168.9.9", "", CONST_DEFAULT_BACKUP_DAYS},
      {"everything set",
       "[ general ]\nArticlesServerPort = 47100\nListenAddress=127.0.0.2\n"
       "AllowedClients = 10.0.0.0/8 , 127.0.0.1\nBackupDays=0\n",
       47100, "47100", "127.0.0.2", "10.1.2.3", "192.168.0.1", 0},
      {"no port: the system chooses", "[general]\nBackupDays=36500\n", 0, "", "0.0.0.0", "", "",
       36500},
      {"a port that is no integer", "[general]\nArticlesServerPort=+5\n", 0, "+5", "0.0.0.0", "",
       "", CONST_DEFAULT_BACKUP_DAYS},
      {"another section's case", "[General]\nArticlesServerPort=7000\n", 0, "", "0.0.0.0", "", "",
       CONST_DEFAULT_BACKUP_DAYS},
  };
  for (const TSettingsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MessageCapture messages;
    TServerSettings settings;
    std::string reason;
    ASSERT_TRUE(ReadSettingsOf(c.Ini, settings, reason)) << reason;
    EXPECT_EQ(settings.Port, c.Port);
    EXPECT_EQ(settings.PortText, c.PortText);
    EXPECT_EQ(settings.Listen.Address, c.Address);
    if (!c.Heard.empty()) {
      EXPECT_TRUE(settings.Listen.AllowedClients.Allows(c.Heard));
    }
    if (!c.NotHeard.empty()) {
      EXPECT_FALSE(settings.Listen.AllowedClients.Allows(c.NotHeard));
    }
    EXPECT_EQ(settings.BackupDays, c.BackupDays);
    // A port the system chooses is reported by the settings reader.
    EXPECT_EQ(messages.Errors().empty(), c.Port != 0);
  }
}

// Who may edit is an address list like AllowedClients; without it every
// client the server hears may edit.
TEST(ServerSettings, EditingClientsNamesWhoMayEdit) {
  for (const auto& [line, editor, reader] :
       {std::tuple<std::string, std::string, std::string>{"", "192.168.1.50", ""},
        {"EditingClients = 192.168.1.50, 10.1.0.0/16", "10.1.2.3", "192.168.1.51"}}) {
    SCOPED_TRACE(line);
    TServerSettings settings;
    std::string reason;
    ASSERT_TRUE(
        ReadSettingsOf("[general]\nArticlesServerPort=7000\n" + line + "\n", settings, reason))
        << reason;
    EXPECT_TRUE(settings.EditingClients.Allows(editor));
    if (!reader.empty()) {
      EXPECT_FALSE(settings.EditingClients.Allows(reader));
    }
    // Who may talk is another setting.
    EXPECT_TRUE(settings.Listen.AllowedClients.Allows("192.168.1.51"));
  }
}

TEST(ServerSettings, AValueThatCannotBeUsedIsRefusedWithItsName) {
  const struct {
    std::string Line;
    std::string Named;
    std::string Value;
  } cases[] = {
      {"ArticlesServerPort=65536", "ArticlesServerPort", "65536"},
      {"ArticlesServerPort=-1", "ArticlesServerPort", "-1"},
      {"ListenAddress=localhost", "ListenAddress", "localhost"},
      {"ListenAddress=127.0.0.256", "ListenAddress", "127.0.0.256"},
      {"AllowedClients=10.0.0.1,,10.0.0.2", "AllowedClients", "10.0.0.1,,10.0.0.2"},
      {"AllowedClients=10.0.0.0/40", "AllowedClients", "10.0.0.0/40"},
      {"EditingClients=10.0.0.1;10.0.0.2", "EditingClients", "10.0.0.1;10.0.0.2"},
      {"EditingClients=till-1", "EditingClients", "till-1"},
      {"BackupDays=36501", "BackupDays", "36501"},
      {"BackupDays=two weeks", "BackupDays", "two weeks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    MessageCapture messages;
    TServerSettings settings;
    std::string reason;
    EXPECT_FALSE(
        ReadSettingsOf("[general]\nArticlesServerPort=7000\n" + c.Line + "\n", settings, reason));
    EXPECT_NE(reason.find("the setting " + c.Named + " of section [general]"), std::string::npos)
        << reason;
    EXPECT_NE(reason.find(" is " + c.Value + ", which is not "), std::string::npos) << reason;
  }
}

// An address setting written without a value is not taken as absent (which
// would let everyone in, or listen everywhere): the start is refused, naming
// it. A value written on another line of the same key still counts.
TEST(ServerSettings, AnAddressSettingWrittenEmptyIsRefused) {
  for (const std::string key : {"AllowedClients", "EditingClients", "ListenAddress"}) {
    for (const std::string& line : {key + "=", key + " =   ", " " + key + "=\t"}) {
      SCOPED_TRACE(line);
      TServerSettings settings;
      std::string reason;
      const bool read =
          ReadSettingsOf("[general]\r\nArticlesServerPort=7000\r\n" + line, settings, reason);
      if (line.back() == '\t') {
        // A tab is a value: malformed, and refused as such.
        EXPECT_FALSE(read);
        continue;
      }
      EXPECT_FALSE(read);
      EXPECT_EQ(
          reason,
          "the setting " + key +
              " of section [general] in ./Data/Parametres.ini is empty, which is not " +
              (key == "ListenAddress" ? "an IPv4 address"
                                      : "a list of IPv4 addresses and ranges separated by commas"));
    }
  }
  TServerSettings settings;
  std::string reason;
  MessageCapture messages;
  EXPECT_TRUE(
      ReadSettingsOf("[general]\nAllowedClients=\nAllowedClients=10.0.0.1\nListenAddress=\n"
                     "ListenAddress=127.0.0.1\n",
                     settings, reason))
      << reason;
  EXPECT_FALSE(settings.Listen.AllowedClients.Allows("10.0.0.2"));
  EXPECT_EQ(settings.Listen.Address, "127.0.0.1");
}

// An access setting the server would not read as written stops the start,
// naming the key, the setting it stands for and what its absence would do:
// a key close to one (another case, a letter missing or added, a
// separator), or one in a section named general that is not read (another
// case, or a [general] before the last). Any other key the server does not
// know, even a setting in another case, is read as absent and said.
TEST(ServerSettings, AnAccessSettingMistypedOrMisplacedStopsTheStartAndOtherKeysAreSaid) {
  const struct {
    const char* Name;
    std::string Ini;
    // Refused: the key and section named first, and the setting named.
    std::string RefusedKey, RefusedSection, Setting;
    // Read: what is ignored, and the port and backup days in force.
    std::vector<std::string> Unknown = {};
    std::vector<std::string> IgnoredSections = {};
    int Port = 7000;
    int BackupDays = CONST_DEFAULT_BACKUP_DAYS;
  } cases[] = {
      {"a letter missing", "[general]\nAllowedClient=127.0.0.1\n", "AllowedClient", "general",
       "AllowedClients"},
      {"a letter added", "[general]\nEditingsClients=127.0.0.1\n", "EditingsClients", "general",
       "EditingClients"},
      {"another case", "[general]\nallowedclients=127.0.0.1\n", "allowedclients", "general",
       "AllowedClients"},
      {"written empty in another case", "[general]\nEDITINGCLIENTS=\n", "EDITINGCLIENTS", "general",
       "EditingClients"},
      {"a separator", "[general]\nListen_Address=127.0.0.1\n", "Listen_Address", "general",
       "ListenAddress"},
      {"a space", "[general]\nAllowed Clients = 127.0.0.1\n", "Allowed Clients", "general",
       "AllowedClients"},
      {"a letter missing and another case", "[general]\nlistenadress=127.0.0.1\n", "listenadress",
       "general", "ListenAddress"},
      {"beside the right one", "[general]\nAllowedClients=127.0.0.1\nAllowedClient=10.0.0.1\n",
       "AllowedClient", "general", "AllowedClients"},
      {"under [General]", "[General]\nAllowedClients=127.0.0.1\n", "AllowedClients", "General",
       "AllowedClients"},
      {"under [GENERAL] beside a read [general]",
       "[GENERAL]\nEditingClients=127.0.0.1\n[general]\nArticlesServerPort=7000\n",
       "EditingClients", "GENERAL", "EditingClients"},
      {"mistyped under [General]", "[General]\nListenAdress=127.0.0.1\n", "ListenAdress", "General",
       "ListenAddress"},
      {"in a [general] before the last",
       "[general]\nAllowedClients=127.0.0.1\n[general]\nArticlesServerPort=7000\n",
       "AllowedClients", "general", "AllowedClients"},

      {"a harmless unknown key",
       "[general]\nArticlesServerPort=7000\nZoom=\nColour=blue\n",
       "",
       "",
       "",
       {"Colour", "Zoom"}},
      {"the port in another case",
       "[general]\nARTICLESSERVERPORT=7000\n",
       "",
       "",
       "",
       {"ARTICLESSERVERPORT"},
       {},
       0},
      {"the backups in another case",
       "[general]\nArticlesServerPort=7000\nBackupdays=3\n",
       "",
       "",
       "",
       {"Backupdays"}},
      {"the port mistyped",
       "[general]\nArticlesServerPot=7000\n",
       "",
       "",
       "",
       {"ArticlesServerPot"},
       {},
       0},
      {"the port under [General]",
       "[General]\nArticlesServerPort=7000\n",
       "",
       "",
       "",
       {},
       {"General"},
       0},
      {"an earlier [general] without access settings",
       "[general]\nBackupDays=3\n[general]\nArticlesServerPort=7000\n",
       "",
       "",
       "",
       {},
       {"general"}},
      {"another section altogether", "[general]\nArticlesServerPort=7000\n[clients]\nAllowed=1\n",
       "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MessageCapture messages;
    TServerSettings settings;
    std::string reason;
    const bool read = ReadSettingsOf(c.Ini, settings, reason);
    EXPECT_EQ(read, c.RefusedKey.empty()) << reason;
    if (!c.RefusedKey.empty()) {
      EXPECT_EQ(
          reason.find("the key " + c.RefusedKey + " of section [" + c.RefusedSection +
                      "] in ./Data/Parametres.ini is not read as the setting " + c.Setting + ": "),
          0u)
          << reason;
      EXPECT_NE(reason.find(". Write " + c.Setting), std::string::npos) << reason;
      continue;
    }
    EXPECT_EQ(settings.UnknownKeys, c.Unknown);
    std::vector<std::string> ignored;
    for (const TIgnoredSettingsSection& section : settings.IgnoredSections) {
      ignored.push_back(section.Name);
    }
    EXPECT_EQ(ignored, c.IgnoredSections);
    EXPECT_EQ(settings.Port, c.Port);
    EXPECT_EQ(settings.BackupDays, c.BackupDays);
    EXPECT_TRUE(settings.Listen.AllowedClients.AllowsEveryone());
  }
}

TEST(ServerSettings, WhatAbsenceWouldOpenIsSaidInTheRefusal) {
  const struct {
    std::string Line;
    std::string Consequence;
  } cases[] = {
      {"AllowedClient=127.0.0.1", "without AllowedClients, the server would answer every address"},
      {"ListenAdress=127.0.0.1",
       "without ListenAddress, the server would listen on every interface"},
      {"EditingClient=127.0.0.1",
       "without EditingClients, every client it answers could change the catalogue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    TServerSettings settings;
    std::string reason;
    EXPECT_FALSE(
        ReadSettingsOf("[general]\nArticlesServerPort=7000\n" + c.Line + "\n", settings, reason));
    EXPECT_NE(reason.find(c.Consequence), std::string::npos) << reason;
  }
}

// What is close to a setting: case and separators aside, the same, or one
// letter or digit more or less. Nothing else, and never the setting itself.
TEST(ServerSettings, ACloseKeyDiffersByCaseSeparatorsOrOneLetter) {
  const struct {
    const char* Key;
    bool Close;
  } cases[] = {
      {"AllowedClients", false},  {"allowedclients", true},  {"Allowed-Clients", true},
      {"Allowed.Clients:", true}, {"AllowedClient", true},   {"AllowedClientss", true},
      {"AlowedClients", true},    {"XAllowedClients", true}, {"AllowedClientz", false},
      {"AllowedCli", false},      {"AllowedClients2", true}, {"EditingClients", false},
      {"Clients", false},         {"AllowedClentsX", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LooksLikeSetting(c.Key, "AllowedClients"), c.Close) << c.Key;
  }
}

// What the start says about what it ignores: the unknown keys, with the
// setting each may have meant and the settings there are, and each section
// named general it does not read.
TEST(ServerSettings, TheNoticesNameWhatIsIgnored) {
  TServerSettings settings;
  EXPECT_TRUE(SettingsNotices(settings).empty());
  settings.UnknownKeys = {"ARTICLESSERVERPORT", "BackupDay", "Zoom"};
  settings.IgnoredSections = {{"General",
                               "the server reads only [general], in lower case",
                               {"ArticlesServerPort", "BackupDays"}}};
  EXPECT_EQ(SettingsNotices(settings),
            (std::vector<std::string>{
                "vorelan-server: ignored in section [general] of ./Data/Parametres.ini, not a "
                "setting: ARTICLESSERVERPORT (meant ArticlesServerPort? the keys are "
                "case-sensitive), BackupDay (meant BackupDays?), Zoom; the settings are "
                "ArticlesServerPort, ListenAddress, AllowedClients, EditingClients, BackupDays, "
                "ChangesDays",
                "vorelan-server: section [General] of ./Data/Parametres.ini is not read (the "
                "server reads only [general], in lower case), ignored: ArticlesServerPort, "
                "BackupDays"}));
}

}  // namespace
}  // namespace vorelan::testing
