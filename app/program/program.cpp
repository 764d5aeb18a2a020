#include "app/program/program.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/program/abandoned_temporary_files.h"
#include "app/program/data_dir_lock.h"
#include "app/program/init.h"
#include "app/program/maintenance_history.h"
#include "app/program/maintenance_run.h"
#include "app/program/options.h"
#include "app/program/serve.h"
#include "app/program/start_failure.h"
#include "app/server/vorelan_server_unit.h"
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
// another directory is moving into it before anything else. False, said on
// stderr, with AReason.
bool EnterDataDirectory(const std::string& ADir, std::string& AReason) {
  std::string why;
  if (ChangeWorkingDirectory(ADir, why)) return true;
  AReason = "cannot work in the data directory '" + ADir + "': " + why;
  ReportFailure(AReason);
  return false;
}

// The temporaries a crash left in ./Data and beside the trace, removed at
// start-up under the data directory's lock, said on stderr and in the trace.
void SayAbandonedTemporariesRemoved() {
  for (const std::string& line :
       {RemoveAbandonedTemporaryFiles(), M->RemoveAbandonedTemporaries()}) {
    if (!line.empty()) M->Notice(TMessenger::TStderrPriority::Warning, line);
  }
}

// A server that cannot start says why on stderr and, with windows, to the
// operator.
int StartFailed(TServerPlatform& APlatform, bool AHeadless, const TStartFailure& AFailure) {
  ReportFailure(AFailure.Reason);
  if (!AHeadless) APlatform.ShowStartFailure(AFailure);
  return 1;
}

int RunServer(int argc, char** argv, TServerPlatform& APlatform, bool AHeadless) {
  TDataDirLock lock;
  std::string reason;
  if (!LockDataDirectory(lock, CONST_DATA_DIRNAME, CONST_ARTICLES_XML_FILENAME, reason)) {
    if (AHeadless) {
      return StartFailed(APlatform, AHeadless, {TStartFailure::TKind::System, reason, ""});
    }
    // A second start with windows: the first one's window comes forward
    // instead, when it has one.
    const TStartFailure failure = DataFolderFailure(CONST_DATA_DIRNAME, reason);
    if (failure.Kind == TStartFailure::TKind::AlreadyRunning &&
        APlatform.RaiseRunningServer(CONST_DATA_DIRNAME)) {
      M->PrintOnStderr(TMessenger::TStderrPriority::Info,
                       "vorelan-server: the server already working on " +
                           std::string(CONST_DATA_DIRNAME) + " shows its main window");
      return 0;
    }
    return StartFailed(APlatform, AHeadless, failure);
  }
  SayAbandonedTemporariesRemoved();
  // SIGINT and SIGTERM only mark a request; the event loop sees it and does
  // the save.
  std::intptr_t stopRequests = 0;
  if (!InstallStopRequests(stopRequests, reason)) {
    return StartFailed(
        APlatform, AHeadless,
        {TStartFailure::TKind::System, "cannot install the signal handlers: " + reason, ""});
  }

  const std::string title = TApplication::TitleFromExecutable(argc > 0 ? argv[0] : "");
  APlatform.Start(argc, argv, AHeadless, title);
  // With windows an error shows in a box that waits for the operator without
  // holding up the clients; headless the message log prints it on stderr.
  if (!AHeadless) {
    M->SetErrorBoxHook([&APlatform](const std::string& Text) { APlatform.ShowError(Text); });
  }

  TArticles_Form form(&APlatform.Udp(), APlatform.Timers());
  form.SetApplicationTitle(title);
  int status = 1;
  if (form.FormCreate(reason)) {
    status = Serve(APlatform, form, AHeadless, stopRequests);
  } else {
    // The program ends: this one box waits for the operator.
    status = StartFailed(APlatform, AHeadless, CatalogueStartFailure(reason));
  }
  M->SetErrorBoxHook(nullptr);
  return status;
}

// The server as the system's service, in ADataDir, without windows; what it
// prints goes to the service's log, which files each line by its priority.
int RunService(int argc, char** argv, TServerPlatform& APlatform, const std::string& ADataDir) {
  if (StderrIsJournalStream()) M->SetStderrPriorityPrefixes(true);
  std::string reason;
  if (!EnterDataDirectory(ADataDir, reason)) return 1;
  return RunServer(argc, argv, APlatform, true);
}

// The system's own commands, when the command line asks for one.
std::optional<int> RunSystemCommand(int argc, char** argv, TServerPlatform& APlatform,
                                    const TOptions& AOptions) {
  TSystemCommands* commands = APlatform.SystemCommands();
  if (commands == nullptr) return std::nullopt;
  if (AOptions.Stop) return commands->StopRunningServers();
  if (AOptions.UninstallService) return commands->UninstallService();
  if (AOptions.InstallService) return commands->InstallService(AOptions.DataDir.value_or("."));
  if (AOptions.Service) {
    const std::string dir = *AOptions.DataDir;
    return commands->RunAsService(dir, [&] { return RunService(argc, argv, APlatform, dir); });
  }
  return std::nullopt;
}

// A command line in error, or one asking for the help or the version, is
// answered without anything else: the status to end with.
std::optional<int> AnswerTheCommandLine(const TOptions& AOptions, TOptionSet AOptionSet,
                                        TServerPlatform& APlatform) {
  if (!AOptions.Error.empty()) {
    std::string usage = UsageText(AOptionSet);
    usage.pop_back();
    ReportFailure(AOptions.Error + "\n\n" + usage);
    // Started from a shortcut, the program has nowhere else to say it.
    if (!AOptions.Headless && !AOptions.Service && APlatform.HasDisplay()) {
      APlatform.ShowStartFailure({TStartFailure::TKind::CommandLine, AOptions.Error, ""});
    }
    return 2;
  }
  if (AOptions.Help) {
    std::fputs(UsageText(AOptionSet), stdout);
    return 0;
  }
  if (AOptions.Version) {
    std::printf("vorelan-server %s\n", VORELAN_VERSION);
    return 0;
  }
  return std::nullopt;
}

}  // namespace

int RunProgram(int argc, char** argv, TServerPlatform& APlatform) {
  // A file-size limit (ulimit -f) must fail a save as a full disk does
  // (reported, the old file kept), not kill the server.
  FailWritesPastFileSizeLimit();
  if (StderrIsJournalStream()) M->SetStderrPriorityPrefixes(true);
  const TOptionSet optionSet =
      APlatform.SystemCommands() != nullptr ? TOptionSet::Windows : TOptionSet::Common;
  const TOptions options =
      ParseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), optionSet);
  if (const std::optional<int> status = AnswerTheCommandLine(options, optionSet, APlatform)) {
    return *status;
  }
  if (const std::optional<int> status = RunSystemCommand(argc, argv, APlatform, options)) {
    return *status;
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
  std::string reason;
  if (options.DataDir && !EnterDataDirectory(*options.DataDir, reason)) {
    if (serving && !headless) {
      APlatform.ShowStartFailure({TStartFailure::TKind::NoDataDirectory, reason, *options.DataDir});
    }
    return 1;
  }
  if (options.Init) return RunInit();
  if (options.Maintenance == CONST_MODE_AS_OF) {
    return RunAsOf(options.AsOfMoment, options.AsOfFile, stdout, stderr);
  }
  if (options.Maintenance == CONST_MODE_JOURNAL_CHECK) return RunJournalCheck(stdout, stderr);
  if (options.Maintenance == CONST_MODE_UNDO) {
    return RunUndo(options.UndoSource, options.UndoSince, options.UndoApply, stdout, stderr);
  }
  if (options.Maintenance) return RunMaintenance(*options.Maintenance, stdout, stderr);
  return RunServer(argc, argv, APlatform, headless);
}

}  // namespace vorelan
