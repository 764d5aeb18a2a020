/*
 * Turns the argument list into a TOptions in one pass from left to right, ending at the first
 * error. Parsing only records what was asked: RunProgram acts on it afterwards, looking at Error
 * first, then Help and Version, before it enters DataDir or starts a run. Maintenance modes are
 * checked against the table in maintenance_run.cpp, which also supplies the names quoted in the
 * error messages.
 */
#include "app/program/options.h"

#include "app/program/maintenance_run.h"

namespace vorelan {

namespace {

// The modes, the port and the default numbers are written out by hand here, so a change to any of
// them elsewhere has to be repeated in this text. It must end with a newline: RunProgram removes
// the last character before printing it after an error.
constexpr const char* kUsage =
    "Usage: vorelan-server [-C DIR] [--headless]\n"
    "  or:  vorelan-server [-C DIR] --init\n"
    "  or:  vorelan-server [-C DIR] --maintenance check|listing|stock|stats\n"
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

// The value of "--name=VALUE", when Arg is one.
std::optional<std::string> InlineValue(const std::string& Arg, const std::string& Name) {
  // The "=" belongs to the prefix, so the bare "--data-dir" does not match and is left to the
  // branch that takes the next argument.
  const std::string prefix = Name + "=";
  if (Arg.rfind(prefix, 0) != 0) return std::nullopt;
  // Only the first "=" separates: "--data-dir=a=b" gives "a=b", and "--data-dir=" gives an empty
  // value, which still counts as given.
  return Arg.substr(prefix.size());
}

// A maintenance mode, or the error that it is not one.
void SetMaintenance(TOptions& Options, const std::string& Mode) {
  if (!IsMaintenanceMode(Mode)) {
    Options.Error =
        "unknown maintenance operation '" + Mode + "' (expected " + MaintenanceModeNames() + ")";
    return;
  }
  Options.Maintenance = Mode;
}

}  // namespace

const char* UsageText() { return kUsage; }

TOptions ParseOptions(const std::vector<std::string>& Args) {
  TOptions options;
  // A set Error ends the loop, so "--foo --help" reports the unknown option and leaves Help false.
  for (size_t i = 0; i < Args.size() && options.Error.empty(); ++i) {
    const std::string& arg = Args[i];
    const bool hasNext = i + 1 < Args.size();
    if (arg == "-C" || arg == "--data-dir") {
      if (!hasNext) {
        options.Error = arg + " needs a directory";
      } else {
        // Stepping i consumes the value whatever it looks like: "-C --init" sets DataDir to
        // "--init" and leaves Init false. When -C is repeated, the last one wins.
        options.DataDir = Args[++i];
      }
    } else if (const auto dir = InlineValue(arg, "--data-dir")) {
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
      if (!hasNext) {
        options.Error = "--maintenance needs one of " + MaintenanceModeNames();
      } else {
        SetMaintenance(options, Args[++i]);
      }
    } else if (const auto mode = InlineValue(arg, "--maintenance")) {
      // An empty mode, from "--maintenance=", is refused like an unknown one, since no entry of
      // the table has an empty name.
      SetMaintenance(options, *mode);
    } else {
      // Stray words end here too, and so does "--headless=1", because only --data-dir and
      // --maintenance accept an inline value.
      options.Error = "unknown option '" + arg + "'";
    }
  }
  return options;
}

}  // namespace vorelan
