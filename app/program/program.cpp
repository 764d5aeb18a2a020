#include "app/program/program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/abandoned_temporary_files.h"
#include "app/data_dir_lock.h"
#include "app/program/init.h"
#include "app/program/maintenance_run.h"
#include "app/program/options.h"
#include "app/program/serve.h"
#include "app/vorelan_server_unit.h"
#include "log/ltrace_unit.h"
#include "platform/application.h"
#include "platform/os/files.h"
#include "platform/os/program_handover.h"
#include "platform/os/service_manager.h"
#include "platform/os/stop_requests.h"
#include "vorelan_version.h"

namespace vorelan {

namespace {

// The same program with windows, installed beside this one.
constexpr const char* CONST_WINDOWED_PROGRAM = "vorelan-server-gui";

// A reason the program cannot go on, on stderr.
void ReportFailure(const std::string& Reason) {
  M->PrintOnStderr(TMessenger::TStderrPriority::Error, "vorelan-server: " + Reason);
}

// Every file name is relative ("./Data/...", "./trace.txt"), so working in
// another directory is moving into it before anything else.
bool EnterDataDirectory(const std::string& ADir) {
  std::string reason;
  if (ChangeWorkingDirectory(ADir, reason)) return true;
  ReportFailure("cannot work in the data directory '" + ADir + "': " + reason);
  return false;
}

int RunServer(int argc, char** argv, TServerPlatform& APlatform, bool AHeadless) {
  TDataDirLock lock;
  std::string reason;
  if (!LockDataDirectory(lock, CONST_DATA_DIRNAME, CONST_ARTICLES_XML_FILENAME, reason)) {
    ReportFailure(reason);
    return 1;
  }
  const std::string leftovers = RemoveAbandonedTemporaryFiles();
  if (!leftovers.empty()) M->Notice(TMessenger::TStderrPriority::Warning, leftovers);
  // SIGINT and SIGTERM only mark a request; the event loop sees it and does
  // the save.
  std::intptr_t stopRequests = 0;
  if (!InstallStopRequests(stopRequests, reason)) {
    ReportFailure("cannot install the signal handlers: " + reason);
    return 1;
  }

  const std::string title = TApplication::TitleFromExecutable(argc > 0 ? argv[0] : "");
  APlatform.Start(argc, argv, AHeadless, title);
  // With windows an error shows in a box that waits for the operator without
  // holding up the clients; headless the message log prints it on stderr.
  if (!AHeadless) {
    M->SetErrorBoxHook([&APlatform](const std::string& Text) { APlatform.ShowError(Text); });
  }

  TArticles_Form form(&APlatform.Udp(), APlatform.Timers());
  form.ApplicationTitle = title;
  int status = 1;
  if (form.FormCreate(reason)) {
    status = Serve(APlatform, form, AHeadless, stopRequests);
  } else {
    ReportFailure(reason);
    // The program ends: this one box waits for the operator.
    if (!AHeadless) APlatform.ShowFatal(reason);
  }
  M->SetErrorBoxHook(nullptr);
  return status;
}

}  // namespace

int RunProgram(int argc, char** argv, TServerPlatform& APlatform) {
  // A file-size limit (ulimit -f) must fail a save as a full disk does
  // (reported, the old file kept), not kill the server.
  FailWritesPastFileSizeLimit();
  if (StderrIsJournalStream()) M->SetStderrPriorityPrefixes(true);
  const TOptions options =
      ParseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!options.Error.empty()) {
    std::string usage = UsageText();
    usage.pop_back();
    ReportFailure(options.Error + "\n\n" + usage);
    return 2;
  }
  if (options.Help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("vorelan-server %s\n", VORELAN_VERSION);
    return 0;
  }
  bool headless = options.Headless || !APlatform.HasDisplay();
  const bool serving = !options.Init && !options.Maintenance;
  if (serving && !headless && !APlatform.HasWindows()) {
    // This program has no windows: the windowed one takes over with the same
    // arguments (before -C is followed, which it follows itself); without it
    // the server runs headless and says so.
    std::string reason;
    HandOverToProgram(CONST_WINDOWED_PROGRAM, argv, reason);
    M->Notice(TMessenger::TStderrPriority::Warning,
              "vorelan-server: " + reason + ": running without windows");
    headless = true;
  }
  if (options.DataDir && !EnterDataDirectory(*options.DataDir)) return 1;
  if (options.Init) return RunInit();
  if (options.Maintenance) return RunMaintenance(*options.Maintenance, stdout, stderr);
  return RunServer(argc, argv, APlatform, headless);
}

}  // namespace vorelan
