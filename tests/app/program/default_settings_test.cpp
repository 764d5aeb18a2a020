// The settings a new installation starts with, read as the server reads
// them: the default port, this machine only, every setting explained, and
// the same settings whether its lines end in CR LF (as written) or LF (as an
// editor may save it).
#include "app/program/default_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/server/server_settings.h"
#include "net/lprotocol.h"
#include "tables/lini_manager_unit.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {
namespace {

TServerSettings ReadSettings(const std::string& Text) {
  TTempDir dir;
  WriteWholeFile(dir / "Parametres.ini", Text);
  TServerSettings settings;
  std::string reason;
  EXPECT_TRUE(ReadServerSettings(TIniManager((dir / "Parametres.ini").string()), settings, reason))
      << reason;
  return settings;
}

std::string WithLineFeeds(std::string Text) {
  for (size_t at = Text.find("\r\n"); at != std::string::npos; at = Text.find("\r\n", at)) {
    Text.erase(at, 1);
  }
  return Text;
}

TEST(DefaultSettings, AnswerOnlyThisMachineOnTheDefaultPort) {
  const std::string text = DefaultSettingsText();
  for (const std::string& variant : {text, WithLineFeeds(text)}) {
    SCOPED_TRACE(variant == text ? "CR LF" : "LF");
    MessageCapture messages;
    const TServerSettings settings = ReadSettings(variant);
    EXPECT_EQ(settings.Port, CONST_DEFAULT_PORT);
    EXPECT_EQ(settings.Listen.Address, "0.0.0.0");
    EXPECT_TRUE(settings.Listen.AllowedClients.Allows("127.0.0.1"));
    EXPECT_FALSE(settings.Listen.AllowedClients.Allows("127.0.0.2"));
    EXPECT_FALSE(settings.Listen.AllowedClients.Allows("192.168.1.20"));
    EXPECT_TRUE(settings.EditingClients.Allows("127.0.0.1"));
    EXPECT_EQ(settings.BackupDays, CONST_DEFAULT_BACKUP_DAYS);
    EXPECT_EQ(settings.ChangesDays, CONST_DEFAULT_CHANGES_DAYS);
    EXPECT_TRUE(settings.UnknownKeys.empty());
    EXPECT_TRUE(messages.Errors().empty());
    EXPECT_TRUE(messages.Warnings().empty());
  }
}

TEST(DefaultSettings, EveryLineEndsInCrLfAndEverySettingIsShown) {
  const std::string text = DefaultSettingsText();
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(text[at - 1], '\r') << "a bare line feed at " << at;
  }
  // Each setting appears as a line to set or to uncomment.
  for (const char* key : CONST_SETTINGS_KEYS) {
    const bool set = text.find("\r\n" + std::string(key) + "=") != std::string::npos;
    const bool shown = text.find("\r\n;" + std::string(key) + "=") != std::string::npos;
    EXPECT_TRUE(set != shown) << key;
  }
}

}  // namespace
}  // namespace vorelan::testing
