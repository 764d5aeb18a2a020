// The Windows program's own options: the service's and the stop of the
// running servers, refused where they make no sense, unknown on the other
// systems; and its help, which names them and no systemd.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/options.h"

namespace vorelan {
namespace {

TEST(WindowsOptions, TheServiceAndStopOptionsAreReadOnWindowsOnly) {
  const struct {
    std::vector<std::string> Args;
    bool Install, Uninstall, Service, Stop;
  } cases[] = {
      {{"--install-service"}, true, false, false, false},
      {{"-C", "C:\\Pharmacie", "--install-service"}, true, false, false, false},
      {{"--uninstall-service"}, false, true, false, false},
      {{"--service", "-C", "C:\\Pharmacie"}, false, false, true, false},
      {{"--data-dir=C:\\P", "--service"}, false, false, true, false},
      {{"--stop"}, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    const TOptions o = ParseOptions(c.Args, TOptionSet::Windows);
    EXPECT_EQ(o.Error, "");
    EXPECT_EQ(o.InstallService, c.Install);
    EXPECT_EQ(o.UninstallService, c.Uninstall);
    EXPECT_EQ(o.Service, c.Service);
    EXPECT_EQ(o.Stop, c.Stop);
    // Unknown to the other systems' program.
    EXPECT_NE(ParseOptions(c.Args).Error.find("unknown option '--"), std::string::npos);
  }
}

TEST(WindowsOptions, WhatCannotBeDoneIsSaid) {
  const struct {
    std::vector<std::string> Args;
    std::string Error;
  } cases[] = {
      {{"--service"}, "--service needs -C DIR, the service's data folder"},
      {{"--stop", "--init"}, "--init and --stop cannot be asked for together"},
      {{"--install-service", "--uninstall-service"},
       "--install-service and --uninstall-service cannot be asked for together"},
      {{"--maintenance", "check", "--service", "-C", "x"},
       "--maintenance and --service cannot be asked for together"},
      {{"--stop", "extra"}, "unknown option 'extra'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    EXPECT_EQ(ParseOptions(c.Args, TOptionSet::Windows).Error, c.Error);
  }
  // What the other systems refuse together is refused here too.
  EXPECT_EQ(ParseOptions({"--init", "--maintenance", "check"}, TOptionSet::Windows).Error,
            "--init and --maintenance cannot be asked for together");
}

TEST(WindowsOptions, TheHelpNamesBothProgramsEveryOptionAndTheService) {
  const std::string usage = UsageText(TOptionSet::Windows);
  for (const char* said :
       {"-C, --data-dir DIR", "--headless", "--init", "--maintenance M", "--install-service",
        "--uninstall-service", "--stop", "--help", "--version", "vorelan-server-console.exe",
        "net start VorelanServer", "service.log", "Exit status:"}) {
    EXPECT_NE(usage.find(said), std::string::npos) << said;
  }
  EXPECT_EQ(usage.find("systemd"), std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
  EXPECT_NE(UsageText(), usage);
}

}  // namespace
}  // namespace vorelan
