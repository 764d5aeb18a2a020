/*
 * Turns the command line into a TOptions record and carries out none of it. The arguments are
 * walked once from left to right; helpers that take values move the shared index forward, so the
 * loop goes on after the last argument taken. The first problem puts a message in Error and ends
 * the walk. Rules that involve several options are checked after the walk, because most options
 * may come in any order. Those checks run in turn and only while Error is still empty, so the
 * first message stands.
 */
#include "app/program/options.h"

#include "app/program/maintenance_history.h"
#include "app/program/maintenance_run.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace vorelan {

namespace {

// The mode names and the port are typed into this text and into the Windows one, while the error
// messages build their lists from the mode tables. A new mode therefore needs both texts edited.
constexpr const char* kUsage =
    "Usage: vorelan-server [-C DIR] [--headless]\n"
    "  or:  vorelan-server [-C DIR] --init\n"
    "  or:  vorelan-server [-C DIR] --maintenance check|listing|stock|stats\n"
    "  or:  vorelan-server [-C DIR] --maintenance journal-check\n"
    "  or:  vorelan-server [-C DIR] --maintenance as-of \"YYYY-MM-DD HH:MM:SS\" FILE\n"
    "  or:  vorelan-server [-C DIR] --maintenance undo --source SOURCE\n"
    "                      --since \"YYYY-MM-DD HH:MM:SS\" [--apply]\n"
    "  or:  vorelan-server --help | --version\n"
    "\n"
    "Serves the article catalogue ./Data/Articles.xml over UDP on the port set in\n"
    "./Data/Parametres.ini (section [general], key ArticlesServerPort); the keys\n"
    "ListenAddress (an IPv4 address) and AllowedClients (addresses and a.b.c.d/n\n"
    "ranges, comma-separated) choose where it listens and whom it answers;\n"
    "EditingClients (the same kind of list) who may change the catalogue;\n"
    "BackupDays (default 14, 0 for none) how many daily backups of the catalogue\n"
    "are kept in ./Data/Backups/; ChangesDays (default 365, 0 for none) how many\n"
    "days of the journal of changes are kept in ./Data/Changes/. Works in the\n"
    "current directory, or in DIR with -C: reads ./Data/, writes\n"
    "./Data/Articles.xml, its backups, the journal and ./trace.txt there. SIGINT\n"
    "or SIGTERM saves the catalogue and exits with status 0, as closing the main\n"
    "window does (1 when that save fails). On a display and without --headless,\n"
    "vorelan-server runs vorelan-server-gui, the same server with its windows,\n"
    "found beside it or on PATH (headless when there is none).\n"
    "\n"
    "Options:\n"
    "  -C, --data-dir DIR   work in DIR instead of the current directory (the\n"
    "                       server, --init and --maintenance); a missing DIR is\n"
    "                       an error\n"
    "  --headless           open no window (also the default when there is no\n"
    "                       display); errors are printed on stderr, never wait\n"
    "  --init               create ./Data/ with Parametres.ini (port 47100,\n"
    "                       answering this machine only, every key explained)\n"
    "                       and an empty catalogue where they are absent, then\n"
    "                       exit\n"
    "  --maintenance M      run one maintenance operation on ./Data and exit\n"
    "                       (check, listing, stock or stats)\n"
    "  --maintenance as-of MOMENT FILE\n"
    "                       write to FILE the catalogue as it was at MOMENT\n"
    "                       (\"YYYY-MM-DD HH:MM:SS\"): the newest backup taken\n"
    "                       before it and the journal of changes replayed up to\n"
    "                       it; the catalogue itself is not touched\n"
    "  --maintenance journal-check\n"
    "                       rebuild the catalogue from the newest backup and the\n"
    "                       journal and compare: identical, or the first\n"
    "                       difference and the journal lines of its article\n"
    "                       (check does it too, where there is a backup)\n"
    "  --maintenance undo --source SOURCE --since MOMENT [--apply]\n"
    "                       list what putting back every article SOURCE (an\n"
    "                       address, address:port, operator, maintenance)\n"
    "                       changed since MOMENT would do; --apply does it, as\n"
    "                       changes of the maintenance named undo. An article\n"
    "                       another source changed too is a conflict, left as\n"
    "                       it is. The server must be stopped\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Under systemd:\n"
    "  Started as a Type=notify service, the server reports itself ready once its\n"
    "  port is bound, reports stopping on SIGTERM and pings the watchdog when\n"
    "  WatchdogSec is set. When stderr is the journal, each line printed there\n"
    "  starts with its priority (<3> error, <4> warning, <6> information).\n"
    "\n"
    "Exit status:\n"
    "  0 after a stop by SIGINT, SIGTERM or the main window, and after --init or\n"
    "  --maintenance; 1 when the server or a run cannot start or fails, or when\n"
    "  the catalogue could not be saved at the stop; 2 when the command line is\n"
    "  wrong.\n";

// The Windows program's: two programs, the console's and the service's
// options, and no systemd.
constexpr const char* kWindowsUsage =
    "Usage: vorelan-server [-C DIR] [--headless]\n"
    "  or:  vorelan-server [-C DIR] --init\n"
    "  or:  vorelan-server [-C DIR] --maintenance check|listing|stock|stats\n"
    "  or:  vorelan-server [-C DIR] --maintenance journal-check\n"
    "  or:  vorelan-server [-C DIR] --maintenance as-of \"YYYY-MM-DD HH:MM:SS\" FILE\n"
    "  or:  vorelan-server [-C DIR] --maintenance undo --source SOURCE\n"
    "                      --since \"YYYY-MM-DD HH:MM:SS\" [--apply]\n"
    "  or:  vorelan-server [-C DIR] --install-service\n"
    "  or:  vorelan-server --uninstall-service | --stop\n"
    "  or:  vorelan-server --help | --version\n"
    "\n"
    "Serves the article catalogue Data\\Articles.xml over UDP on the port set in\n"
    "Data\\Parametres.ini (section [general], key ArticlesServerPort); the keys\n"
    "ListenAddress (an IPv4 address) and AllowedClients (addresses and a.b.c.d/n\n"
    "ranges, comma-separated) choose where it listens and whom it answers;\n"
    "EditingClients (the same kind of list) who may change the catalogue;\n"
    "BackupDays (default 14, 0 for none) how many daily backups of the catalogue\n"
    "are kept in Data\\Backups\\; ChangesDays (default 365, 0 for none) how many\n"
    "days of the journal of changes are kept in Data\\Changes\\. Works in the\n"
    "current folder, or in DIR with -C: reads Data\\, writes Data\\Articles.xml,\n"
    "its backups, the journal and trace.txt there. Ctrl+C, Ctrl+Break, closing\n"
    "the console, logging off, shutting down, vorelan-server --stop and closing\n"
    "the main window all save the catalogue and exit with status 0 (1 when that\n"
    "save fails).\n"
    "\n"
    "Two programs, one server: vorelan-server.exe, started from the Start menu or\n"
    "Explorer, shows its two windows and nothing else; vorelan-server-console.exe,\n"
    "beside it, is the same program for a command prompt and scripts, which wait\n"
    "for it and get its output and exit status. vorelan-server.exe given one of\n"
    "the options below prints on the console of the prompt that started it (the\n"
    "prompt does not wait for it); started without a console, it opens one of\n"
    "its own for --headless, shows what --help, --version, --init and\n"
    "--maintenance print in a box, and the service's options and --stop print\n"
    "nothing (their exit status tells).\n"
    "\n"
    "Options:\n"
    "  -C, --data-dir DIR   work in DIR instead of the current folder (the\n"
    "                       server, --init, --maintenance, --install-service); a\n"
    "                       missing DIR is an error\n"
    "  --headless           open no window (also the default when there is no\n"
    "                       display); errors are printed on stderr, never wait\n"
    "  --init               create Data\\ with Parametres.ini (port 47100,\n"
    "                       answering this machine only, every key explained)\n"
    "                       and an empty catalogue where they are absent, then\n"
    "                       exit\n"
    "  --maintenance M      run one maintenance operation on Data\\ and exit\n"
    "                       (check, listing, stock or stats)\n"
    "  --maintenance as-of MOMENT FILE\n"
    "                       write to FILE the catalogue as it was at MOMENT\n"
    "                       (\"YYYY-MM-DD HH:MM:SS\"): the newest backup taken\n"
    "                       before it and the journal of changes replayed up to\n"
    "                       it; the catalogue itself is not touched\n"
    "  --maintenance journal-check\n"
    "                       rebuild the catalogue from the newest backup and the\n"
    "                       journal and compare: identical, or the first\n"
    "                       difference and the journal lines of its article\n"
    "                       (check does it too, where there is a backup)\n"
    "  --maintenance undo --source SOURCE --since MOMENT [--apply]\n"
    "                       list what putting back every article SOURCE (an\n"
    "                       address, address:port, operator, maintenance)\n"
    "                       changed since MOMENT would do; --apply does it, as\n"
    "                       changes of the maintenance named undo. An article\n"
    "                       another source changed too is a conflict, left as\n"
    "                       it is. The server must be stopped\n"
    "  --install-service    register the Windows service \"Vorelan Server\" (key\n"
    "                       VorelanServer) serving DIR, or the current folder,\n"
    "                       from the PC's start, with no one logged on; start\n"
    "                       it with: net start VorelanServer (administrators)\n"
    "  --uninstall-service  stop the service, its catalogue saved, and remove it\n"
    "                       (administrators)\n"
    "  --stop               ask every Vorelan server running on this PC (with\n"
    "                       windows, without, the service) to stop as Ctrl+C\n"
    "                       does, and wait for their final saves (60 s at most)\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "As a Windows service:\n"
    "  The service runs vorelan-server.exe --service -C DIR as LocalSystem,\n"
    "  starts with Windows and is restarted 5 s after each of its first three\n"
    "  failures in 10 minutes. A stop (net stop VorelanServer, the Services\n"
    "  console) or the PC's shut-down ends it with the final save and exit code 0\n"
    "  (the service-specific error 1 when that save fails). What it prints goes\n"
    "  to DIR\\service.log, each line dated and with its level (error, warning,\n"
    "  info); past 1 MiB the log is set aside as service.log.old at a start. The\n"
    "  service and the program with windows never work on one data folder at\n"
    "  once: the second to start is refused.\n"
    "\n"
    "Exit status:\n"
    "  0 after a stop, and after --init, --maintenance, --install-service,\n"
    "  --uninstall-service, and --stop once no server is left running; 1 when\n"
    "  the server or a run cannot start or fails, or when the catalogue could\n"
    "  not be saved at the stop; 2 when the command line is wrong.\n";

// The value of "--name=VALUE", when Arg is one.
std::optional<std::string> InlineValue(const std::string& Arg, const std::string& Name) {
  // The equals sign is part of the prefix, so "--data-directory=x" does not match "--data-dir".
  const std::string prefix = Name + "=";
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // starts-with test. "--data-dir=/srv/a" gives "/srv/a", and "--data-dir=" gives an empty string,
  // which still counts as a value.
  if (Arg.rfind(prefix, 0) != 0) return std::nullopt;
  return Arg.substr(prefix.size());
}

// A maintenance mode, or the error that it is not one. A run does one
// operation: a second --maintenance is an error, not a choice between them.
void SetMaintenance(TOptions& Options, const std::string& Mode) {
  // Tested before the name is checked, so a second --maintenance is refused even when it repeats
  // the same mode.
  if (Options.Maintenance) {
    Options.Error = "--maintenance is given twice";
    return;
  }
  if (!IsMaintenanceMode(Mode) && !IsHistoryMode(Mode)) {
    // The buttons' modes, then the history's, in one list.
    std::string buttons = MaintenanceModeNames();
    // MaintenanceModeNames ends in "stock or stats"; its last " or " becomes a comma so that the
    // joined list has a single "or". The message then reads "check, listing, stock, stats, as-of,
    // journal-check or undo".
    const size_t lastOr = buttons.rfind(" or ");
    if (lastOr != std::string::npos) buttons.replace(lastOr, 4, ", ");
    Options.Error = "unknown maintenance operation '" + Mode + "' (expected " + buttons + ", " +
                    HistoryModeNames() + ")";
    return;
  }
  // Reached only with a known mode, so later code can compare Maintenance with the mode names
  // without checking it again.
  Options.Maintenance = Mode;
}

// The moment and the file the rebuild is written to, which follow as-of
// (Args[At] is "as-of"; At moves to the last taken).
void TakeAsOfArguments(TOptions& Options, const std::vector<std::string>& Args, size_t& At) {
  // Does nothing for the other modes, so TakeMaintenance can call it without looking at the mode.
  if (Options.Maintenance != CONST_MODE_AS_OF) return;
  // Both arguments must be there before either is taken. For "--maintenance as-of MOMENT FILE", At
  // is 1 and the size 4, so 3 >= 4 is false and they are taken; without FILE the size is 3 and the
  // run is refused.
  if (At + 2 >= Args.size()) {
    Options.Error = "--maintenance as-of needs a moment and a file";
    return;
  }
  // The moment is kept as typed; its form is not checked here.
  Options.AsOfMoment = Args[++At];
  // Named from where the command is typed, before -C is followed.
  std::error_code error;
  // The two increments must stay in this order, moment then file. At ends on the file, and the
  // loop's own increment then steps past it.
  Options.AsOfFile = std::filesystem::absolute(Args[++At], error).string();
}

// --maintenance MODE at Args[At], and the arguments of as-of (At moves to
// the last taken).
void TakeMaintenance(TOptions& Options, const std::vector<std::string>& Args, size_t& At) {
  // The message lists the button modes only; the history modes are named when an unknown mode is
  // given.
  if (At + 1 >= Args.size()) {
    Options.Error = "--maintenance needs one of " + MaintenanceModeNames();
    return;
  }
  SetMaintenance(Options, Args[++At]);
  // Skipped when the mode was refused, so that the message about the mode is not replaced by one
  // about missing arguments.
  if (Options.Error.empty()) TakeAsOfArguments(Options, Args, At);
}

// --source SOURCE, --since MOMENT or --apply at Args[At] (At moves to the
// last taken).
void TakeUndoOption(TOptions& Options, const std::vector<std::string>& Args, size_t& At) {
  // This refers to the element itself, so it still names the option after At has moved on to the
  // value.
  const std::string& arg = Args[At];
  // The only one of the three without a value, so At stays where it is.
  if (arg == "--apply") {
    Options.UndoApply = true;
  } else if (At + 1 >= Args.size()) {
    // The next argument is taken whatever it looks like: "--source --apply" makes "--apply" the
    // source. Only the end of the command line counts as a missing value.
    Options.Error = arg + " needs a value";
  } else {
    (arg == "--source" ? Options.UndoSource : Options.UndoSince) = Args[++At];
  }
}

// --source, --since and --apply belong to the undo, which needs the first
// two; as-of needs its moment and file (given after it, not by
// --maintenance=as-of).
void CheckHistoryOptions(TOptions& Options) {
  // TakeAsOfArguments always leaves an error or both values, so this catches the form with an
  // equals sign, which takes no further arguments.
  if (Options.Maintenance == CONST_MODE_AS_OF && Options.AsOfFile.empty()) {
    Options.Error = "--maintenance as-of needs a moment and a file";
    return;
  }
  // Maintenance is optional; when it is not set, the comparison is simply false.
  const bool undo = Options.Maintenance == CONST_MODE_UNDO;
  // Presence is judged by content, so --source with an empty string counts as not given: it passes
  // unnoticed without undo and is reported as missing with it.
  const bool given = !Options.UndoSource.empty() || !Options.UndoSince.empty() || Options.UndoApply;
  if (!undo && given) {
    Options.Error = "--source, --since and --apply go with --maintenance undo";
  } else if (undo && (Options.UndoSource.empty() || Options.UndoSince.empty())) {
    Options.Error = "--maintenance undo needs --source SOURCE and --since \"YYYY-MM-DD HH:MM:SS\"";
  }
}

// More than one thing to do: the error that says so. A run does one thing,
// so that what it did and its exit status speak of that one.
void RefuseTwoActions(TOptions& Options) {
  // The order of this table decides the order in the message, not the order typed: "--stop --init"
  // is refused as "--init and --stop". Help, Version and Headless are not listed, so they can
  // accompany an action. A new action must be added here to be refused beside another.
  const std::pair<bool, const char*> actions[] = {
      {Options.Init, "--init"},
      {Options.Maintenance.has_value(), "--maintenance"},
      {Options.InstallService, "--install-service"},
      {Options.UninstallService, "--uninstall-service"},
      {Options.Service, "--service"},
      {Options.Stop, "--stop"}};
  std::vector<std::string> given;
  for (const auto& [on, name] : actions) {
    if (on) given.push_back(name);
  }
  // With three or more actions, only the first two are named.
  if (given.size() > 1) {
    Options.Error = given[0] + " and " + given[1] + " cannot be asked for together";
  }
}

}  // namespace

// Both texts are string literals that last as long as the program, so the caller can keep the
// pointer and must not free it.
const char* UsageText(TOptionSet ASet) {
  return ASet == TOptionSet::Windows ? kWindowsUsage : kUsage;
}

// Callers must look at Error before anything else: when it is set, the other fields hold only what
// was read up to that point. The current directory matters as well, since the file of as-of is
// resolved against it during the call.
TOptions ParseOptions(const std::vector<std::string>& Args, TOptionSet ASet) {
  const bool windows = ASet == TOptionSet::Windows;
  TOptions options;
  // The index is shared with the helpers, which advance it past the values they take. The test on
  // Error stops the walk at the first bad argument, so later ones cannot replace its message.
  for (size_t i = 0; i < Args.size() && options.Error.empty(); ++i) {
    const std::string& arg = Args[i];
    // Worked out before the index moves; only the -C branch uses it, as the helpers make their own
    // test.
    const bool hasNext = i + 1 < Args.size();
    if (arg == "-C" || arg == "--data-dir") {
      if (!hasNext) {
        options.Error = arg + " needs a directory";
      } else {
        // The value is taken even when it looks like an option, so "-C --init" means a folder
        // named --init. When -C is repeated, the last one wins.
        options.DataDir = Args[++i];
      }
    } else if (const auto dir = InlineValue(arg, "--data-dir")) {
      // The folder is only recorded; whether it exists is not checked here.
      options.DataDir = *dir;
    } else if (arg == "--headless") {
      options.Headless = true;
    } else if (arg == "--init") {
      options.Init = true;
    } else if (arg == "--help" || arg == "-h") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else if (arg == "--maintenance") {
      // Matches the bare option alone; the form with an equals sign is handled further down and
      // takes nothing from the arguments after it.
      TakeMaintenance(options, Args, i);
    } else if (arg == "--source" || arg == "--since" || arg == "--apply") {
      // Accepted here whatever the mode, because --maintenance undo may come later on the line;
      // CheckHistoryOptions decides at the end.
      TakeUndoOption(options, Args, i);
    } else if (const auto mode = InlineValue(arg, "--maintenance")) {
      // The index stays on this argument, so a moment typed after "--maintenance=as-of" is met by
      // the next turn of the loop and refused as an unknown option.
      SetMaintenance(options, *mode);
    } else if (windows && arg == "--install-service") {
      // This and the next three branches need the Windows set; with the other set, the same words
      // fall through to the unknown option error.
      options.InstallService = true;
    } else if (windows && arg == "--uninstall-service") {
      options.UninstallService = true;
    } else if (windows && arg == "--service") {
      options.Service = true;
    } else if (windows && arg == "--stop") {
      options.Stop = true;
    } else {
      // Stray words end up here too, since no option is expected without its dashes.
      options.Error = "unknown option '" + arg + "'";
    }
  }
  // The checks below set Error without looking at it, so going on would replace the message about
  // the bad argument.
  if (!options.Error.empty()) return options;
  // Has to wait for the whole line to be read: "--since MOMENT --source SOURCE --maintenance undo"
  // is as good as the usual order.
  CheckHistoryOptions(options);
  if (!options.Error.empty()) return options;
  RefuseTwoActions(options);
  // The service manager starts the service in the system's folder: the data
  // folder is always said.
  if (options.Error.empty() && options.Service && !options.DataDir) {
    // Only the presence of -C is tested, and only when no earlier check has failed, so that two
    // actions asked for together are reported first.
    options.Error = "--service needs -C DIR, the service's data folder";
  }
  return options;
}

}  // namespace vorelan
