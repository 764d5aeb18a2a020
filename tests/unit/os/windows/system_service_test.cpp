// The service's registration with the Service Control Manager (Wine's,
// under ctest): what the system will start and how it restarts it, an
// update over an earlier registration, the removal; and the refusal to run
// as a service when the manager did not start the process.
#include "platform/os/system_service.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/windows/system_text.h"

namespace vorelan {
namespace {

using namespace std::chrono_literals;

// A service of this test's own, whose program is nowhere: started by
// mistake (it starts with the system), it fails at once.
std::string TestServiceName() {
  return "VorelanServerCheck" + std::to_string(GetCurrentProcessId());
}

struct TServiceConfig {
  DWORD StartType = 0;
  std::vector<std::string> CommandLine;
  std::string Account;
  std::string DisplayName;
  std::string Description;
  std::vector<SC_ACTION> Actions;
  DWORD ResetSeconds = 0;
};

// What the manager holds for AName; false when it holds nothing.
bool ReadConfig(const std::string& AName, TServiceConfig& AConfig) {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  const SC_HANDLE service =
      OpenServiceW(manager, windows::Wide(AName).c_str(), SERVICE_QUERY_CONFIG);
  CloseServiceHandle(manager);
  if (service == nullptr) return false;
  std::vector<BYTE> buffer(16384);
  DWORD needed = 0;
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (QueryServiceConfigW(service, config, static_cast<DWORD>(buffer.size()), &needed)) {
    AConfig.StartType = config->dwStartType;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(config->lpBinaryPathName, &count);
    for (int i = 0; i < count; ++i) AConfig.CommandLine.push_back(windows::Utf8(words[i]));
    LocalFree(words);
    if (config->lpServiceStartName) AConfig.Account = windows::Utf8(config->lpServiceStartName);
    AConfig.DisplayName = windows::Utf8(config->lpDisplayName);
  }
  std::vector<BYTE> more(16384);
  if (QueryServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, more.data(),
                           static_cast<DWORD>(more.size()), &needed)) {
    const auto* about = reinterpret_cast<SERVICE_DESCRIPTIONW*>(more.data());
    if (about->lpDescription) AConfig.Description = windows::Utf8(about->lpDescription);
  }
  if (QueryServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, more.data(),
                           static_cast<DWORD>(more.size()), &needed)) {
    const auto* failures = reinterpret_cast<SERVICE_FAILURE_ACTIONSW*>(more.data());
    AConfig.ResetSeconds = failures->dwResetPeriod;
    AConfig.Actions.assign(failures->lpsaActions, failures->lpsaActions + failures->cActions);
  }
  CloseServiceHandle(service);
  return true;
}

// Wine takes a service's failure actions and keeps none of them.
bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class WindowsSystemService : public ::testing::Test {
 protected:
  void TearDown() override {
    bool absent = false;
    std::string reason;
    RemoveSystemService(Name, 10s, absent, reason);
  }

  TServiceRegistration Registration(std::vector<std::string> AArguments) const {
    return {Name, DisplayName, "Serves the catalogue; élément de test",
            "C:\\Program Files\\Nowhere Vorelan\\vorelan-server.exe", std::move(AArguments)};
  }

  const std::string Name = TestServiceName();
  // The manager refuses a second service of the same display name, so each
  // test process has its own: the tests run side by side.
  const std::string DisplayName = "Vorelan Server (" + Name + ")";
};

TEST_F(WindowsSystemService, StartsWithTheSystemAsLocalSystemWithItsArgumentsAsTheyWere) {
  // Arguments as a data folder's name may have them: spaces, a quote, a
  // final backslash; each must come back to the program as it was.
  const std::vector<std::string> arguments = {"--service", "-C", "C:\\Pharmacie Centrale\\",
                                              "say \"this\"", "C:\\a\\\\b"};
  std::string reason;
  ASSERT_TRUE(RegisterSystemService(Registration(arguments), reason)) << reason;
  TServiceConfig config;
  ASSERT_TRUE(ReadConfig(Name, config));
  EXPECT_EQ(config.StartType, static_cast<DWORD>(SERVICE_AUTO_START));
  std::vector<std::string> expected = {"C:\\Program Files\\Nowhere Vorelan\\vorelan-server.exe"};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(config.CommandLine, expected);
  EXPECT_EQ(config.DisplayName, DisplayName);
  EXPECT_EQ(config.Description, "Serves the catalogue; élément de test");
  EXPECT_NE(config.Account.find("LocalSystem"), std::string::npos) << config.Account;
}

TEST_F(WindowsSystemService, IsRestartedAfterEachOfItsFirstThreeFailures) {
  std::string reason;
  ASSERT_TRUE(RegisterSystemService(Registration({"--service"}), reason)) << reason;
  TServiceConfig config;
  ASSERT_TRUE(ReadConfig(Name, config));
  if (config.Actions.empty() && UnderWine()) GTEST_SKIP() << "Wine keeps no failure actions";
  // Three restarts 5 s apart, then none, counted again after 10 minutes.
  ASSERT_EQ(config.Actions.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(config.Actions[i].Type, SC_ACTION_RESTART) << i;
    EXPECT_EQ(config.Actions[i].Delay, 5000u) << i;
  }
  EXPECT_EQ(config.Actions[3].Type, SC_ACTION_NONE);
  EXPECT_EQ(config.ResetSeconds, 600u);
}

TEST_F(WindowsSystemService, ARegistrationAgainBringsTheServiceUpToDate) {
  std::string reason;
  ASSERT_TRUE(RegisterSystemService(Registration({"--service", "-C", "C:\\Old"}), reason))
      << reason;
  ASSERT_TRUE(RegisterSystemService(Registration({"--service", "-C", "D:\\New Place"}), reason))
      << reason;
  TServiceConfig config;
  ASSERT_TRUE(ReadConfig(Name, config));
  ASSERT_EQ(config.CommandLine.size(), 4u);
  EXPECT_EQ(config.CommandLine[3], "D:\\New Place");
  EXPECT_EQ(config.StartType, static_cast<DWORD>(SERVICE_AUTO_START));
}

TEST_F(WindowsSystemService, TheRemovalTakesItAwayAndAServiceNotThereIsSaidSo) {
  std::string reason;
  ASSERT_TRUE(RegisterSystemService(Registration({"--service"}), reason)) << reason;
  bool absent = true;
  ASSERT_TRUE(RemoveSystemService(Name, 10s, absent, reason)) << reason;
  EXPECT_FALSE(absent);
  TServiceConfig config;
  EXPECT_FALSE(ReadConfig(Name, config));
  ASSERT_TRUE(RemoveSystemService(Name, 10s, absent, reason)) << reason;
  EXPECT_TRUE(absent);
}

TEST(WindowsServiceRun, AProcessTheManagerDidNotStartIsRefusedWithoutRunningTheBody) {
  bool ran = false;
  std::string reason;
  const int status = RunAsSystemService(
      TestServiceName(), "unused.log",
      [&] {
        ran = true;
        return 0;
      },
      reason);
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(ran);
  EXPECT_NE(reason.find("Service Control Manager"), std::string::npos) << reason;
}

}  // namespace
}  // namespace vorelan
