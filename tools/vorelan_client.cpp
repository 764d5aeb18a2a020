// vorelan-client: sends one request to a Vorelan server over UDP and prints
// the reply text. For operators and scripts.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/program_arguments.h"
#include "tools/protocol_client.h"
#include "vorelan_version.h"

namespace {

using namespace vorelan::client;

// The help text lists these statuses for scripts, so the two must change together.
constexpr int kExitOk = 0;
constexpr int kExitNoReply = 1;
constexpr int kExitUsage = 2;

void PrintHelp() {
  // The 20000, the default host and the 5 seconds are written out in this text and need changing
  // by hand; the port follows kDefaultPort.
  std::cout
      << "Usage: vorelan-client [--host H] [--port P] [--timeout S] [--stdin] KEYWORD [MESSAGE]\n"
         "\n"
         "Sends the request \"KEYWORD;MESSAGE\" to a Vorelan server over UDP and prints\n"
         "the reply text (what follows \"KEYWORD;\" in the reply) and a newline.\n"
         "A request longer than 20000 characters is sent in numbered parts, and a\n"
         "reply that comes in parts is put back together before it is printed.\n"
         "\n"
         "Options:\n"
         "  --host H      server address or name (default 127.0.0.1)\n"
         "  --port P      server UDP port (default "
      << kDefaultPort
      << ", the port vorelan-server --init\n"
         "                writes; the demo uses 7000)\n"
         "  --timeout S   seconds to wait for the reply, counted again after each\n"
         "                reply part (default 5; decimals allowed)\n"
         "  --stdin       read MESSAGE from standard input (for long messages)\n"
         "  --help        show this help\n"
         "  --version     show the version\n"
         "\n"
         "Examples:\n"
         "  vorelan-client test\n"
         "                the bare probe: sends \"test\", prints \"ok\"\n"
         "  vorelan-client test \"\"\n"
         "                the request \"test;\" (an empty message)\n"
         "  vorelan-client INFOARTICLE 3400930000014\n"
         "                the record of one article\n"
         "\n"
         "Exit status:\n"
         "  0 when the reply came, 1 when it did not (timeout, no server, network\n"
         "  error; the reason is printed on stderr), 2 on a usage error.\n";
}

int Usage(const std::string& error) {
  std::cerr << "vorelan-client: " << error << "\nTry 'vorelan-client --help'.\n";
  return kExitUsage;
}

bool ParsePort(const std::string& text, uint16_t& port) {
  // strtol would also take leading spaces, signs and trailing text, so only digits get through.
  // Five at most keep the value within 99999; "00080" passes as 80.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < 1 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool ParseTimeout(const std::string& text, int& ms) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // *end must be the terminator, so "5s" is refused. Writing !(seconds > 0) instead of seconds <=
  // 0 also refuses NaN. The upper limit keeps the milliseconds at 3600000 or less, which fits an
  // int.
  if (text.empty() || end == nullptr || *end != '\0' || !(seconds > 0) || seconds > 3600)
    return false;
  // Rounds to whole milliseconds: 2.5 gives 2500, while 0.0002 gives 0 and is raised to 1, since a
  // zero timeout would expire at once.
  ms = static_cast<int>(std::lround(seconds * 1000));
  if (ms < 1) ms = 1;
  return true;
}

// What the command line asks for.
struct TCommandLine {
  TRequestOptions Options;
  bool FromStdin = false;
  std::vector<std::string> Positional;
};

// Reads the options into Line. Returns -1 when the request may go on, or the
// exit status once help, the version or a usage error has been printed.
int ReadCommandLine(int argc, char** argv, TCommandLine& Line) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, whatever it looks like:
    // "--host --stdin" sets the host to "--stdin". False when no argument is left.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    // An empty argument counts as positional, which lets test "" send an empty message; so does a
    // lone "-". Other messages starting with '-' have to follow "--".
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      Line.Positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Arguments are taken from left to right, so help wins over a bad option further on but not
      // over an earlier one.
      PrintHelp();
      return kExitOk;
    } else if (arg == "--version") {
      std::cout << "vorelan-client " << vorelan::VORELAN_VERSION << "\n";
      return kExitOk;
    } else if (arg == "--host") {
      if (!value(Line.Options.Host) || Line.Options.Host.empty())
        return Usage("--host needs an address");
    } else if (arg == "--port") {
      std::string text;
      if (!value(text) || !ParsePort(text, Line.Options.Port))
        return Usage("--port needs a port from 1 to 65535");
    } else if (arg == "--timeout") {
      std::string text;
      if (!value(text) || !ParseTimeout(text, Line.Options.TimeoutMs))
        return Usage("--timeout needs a number of seconds above 0, at most 3600");
    } else if (arg == "--stdin") {
      Line.FromStdin = true;
    } else {
      return Usage("unknown option " + arg);
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // The message in UTF-8 on every system, as the server stores it.
  vorelan::ShowUtf8OnConsole();
  std::vector<std::string> arguments = vorelan::ProgramArguments(argc, argv);
  std::vector<char*> utf8Argv = vorelan::ArgumentPointers(arguments);
  TCommandLine line;
  if (const int status = ReadCommandLine(static_cast<int>(arguments.size()), utf8Argv.data(), line);
      status >= 0)
    return status;
  const std::vector<std::string>& positional = line.Positional;
  if (positional.empty()) return Usage("missing KEYWORD");
  // With --stdin the message comes from the input, so only KEYWORD may be given.
  if (positional.size() > 2 || (line.FromStdin && positional.size() > 1))
    return Usage("too many arguments (quote a MESSAGE that holds spaces)");
  const std::string& keyword = positional[0];
  // SendRequest checks this too; testing here gives the usage status 2 instead of 1, and does so
  // before standard input is read.
  if (!IsUsableKeyword(keyword))
    return Usage("KEYWORD must be non-empty, without ';', and not \"partiel\"");

  // Stays unset when no MESSAGE is given, which makes a plain test the bare probe. With --stdin it
  // is set even when the input is empty, so test then sends "test;".
  std::optional<std::string> message;
  if (positional.size() == 2) message = positional[1];
  if (line.FromStdin)
    message =
        std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

  const TRequestResult result = SendRequest(line.Options, keyword, message);
  if (!result.Ok) {
    std::cerr << "vorelan-client: " << result.Error << "\n";
    return kExitNoReply;
  }
  // Written by length, so a NUL byte in the reply does not cut it short.
  std::fwrite(result.Reply.data(), 1, result.Reply.size(), stdout);
  std::fputc('\n', stdout);
  // Flushing here lets a write that fails at this point still change the exit status.
  return std::fflush(stdout) == 0 ? kExitOk : kExitNoReply;
}
