// The settings of section [general], read and checked once at start-up: a
// table of settings files, what each gives, and the ones refused (with the
// setting and its value named).
#include "app/server_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tables/lini_manager_unit.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {
namespace {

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
    TTempDir dir;
    WriteWholeFile(dir / "Parametres.ini", c.Ini);
    MessageCapture messages;
    TServerSettings settings;
    std::string reason;
    ASSERT_TRUE(
        ReadServerSettings(TIniManager((dir / "Parametres.ini").string()), settings, reason))
        << reason;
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
    TTempDir dir;
    WriteWholeFile(dir / "Parametres.ini", "[general]\nArticlesServerPort=7000\n" + line + "\n");
    TServerSettings settings;
    std::string reason;
    ASSERT_TRUE(
        ReadServerSettings(TIniManager((dir / "Parametres.ini").string()), settings, reason))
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
    TTempDir dir;
    WriteWholeFile(dir / "Parametres.ini", "[general]\nArticlesServerPort=7000\n" + c.Line + "\n");
    MessageCapture messages;
    TServerSettings settings;
    std::string reason;
    EXPECT_FALSE(
        ReadServerSettings(TIniManager((dir / "Parametres.ini").string()), settings, reason));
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
      TTempDir dir;
      WriteWholeFile(dir / "Parametres.ini", "[general]\r\nArticlesServerPort=7000\r\n" + line);
      TServerSettings settings;
      std::string reason;
      const bool read =
          ReadServerSettings(TIniManager((dir / "Parametres.ini").string()), settings, reason);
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
  TTempDir dir;
  WriteWholeFile(dir / "Parametres.ini",
                 "[general]\nAllowedClients=\nAllowedClients=10.0.0.1\nListenAddress=\n"
                 "ListenAddress=127.0.0.1\n");
  TServerSettings settings;
  std::string reason;
  MessageCapture messages;
  EXPECT_TRUE(ReadServerSettings(TIniManager((dir / "Parametres.ini").string()), settings, reason))
      << reason;
  EXPECT_FALSE(settings.Listen.AllowedClients.Allows("10.0.0.2"));
  EXPECT_EQ(settings.Listen.Address, "127.0.0.1");
}

// Keys the server does not know are said with the ones it knows; a setting
// written in another case (keys are case-sensitive) would be missed, so it
// refuses the start.
TEST(ServerSettings, KeysItDoesNotKnowAreListedAndOnesInAnotherCaseRefused) {
  const struct {
    std::string Lines;
    std::vector<std::string> Unknown;
    std::string Refused;  // the key named in the reason, "" when read
  } cases[] = {
      {"ArticlesServerPort=7000\n", {}, ""},
      {"AllowedClient=10.0.0.1\nZoom=\nArticlesServerPort=7000\n", {"AllowedClient", "Zoom"}, ""},
      {"allowedclients=10.0.0.1\n", {}, "allowedclients"},
      {"EDITINGCLIENTS=\n", {}, "EDITINGCLIENTS"},
      {"ArticlesServerPort=7000\nBackupdays=3\n", {}, "Backupdays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines);
    TTempDir dir;
    WriteWholeFile(dir / "Parametres.ini", "[general]\n" + c.Lines);
    MessageCapture messages;
    TServerSettings settings;
    std::string reason;
    const bool read =
        ReadServerSettings(TIniManager((dir / "Parametres.ini").string()), settings, reason);
    EXPECT_EQ(read, c.Refused.empty()) << reason;
    if (!c.Refused.empty()) {
      EXPECT_EQ(reason.find("the key " + c.Refused + " of section [general]"), 0u) << reason;
      EXPECT_NE(reason.find("case-sensitive"), std::string::npos) << reason;
      continue;
    }
    EXPECT_EQ(settings.UnknownKeys, c.Unknown);
  }
  EXPECT_EQ(UnknownSettingsNotice({"AllowedClient", "Zoom"}),
            "vorelan-server: ignored in section [general] of ./Data/Parametres.ini, not a setting: "
            "AllowedClient, Zoom (the settings are ArticlesServerPort, ListenAddress, "
            "AllowedClients, EditingClients, BackupDays, ChangesDays)");
}

}  // namespace
}  // namespace vorelan::testing
