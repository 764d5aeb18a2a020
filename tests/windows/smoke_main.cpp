// Proves the Windows toolchain and libraries before the server is built with
// them: pugixml and RE2 (cross-built, linked statically) work, Winsock carries
// a UDP datagram over the loopback, and a file is replaced the way a catalogue
// save replaces its file. Prints one line per check; exits 0 when all worked.

// Winsock 2 first, before anything that could bring in the old winsock.h.
#include <winsock2.h>

#include <windows.h>
#include <ws2tcpip.h>

#include <re2/re2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each check answers "" when it worked, or what went wrong.
std::string CheckXml() {
  const char* document =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
      "<Articles>\r\n"
      "  <Article code=\"A1\"><Name>Aspirine</Name></Article>\r\n"
      "  <Article code=\"A2\"><Name>Cr\xe8me</Name></Article>\r\n"
      "</Articles>\r\n";
  pugi::xml_document xml;
  // As a file is read: the encoding found from the declaration.
  const pugi::xml_parse_result parsed =
      xml.load_buffer(document, std::strlen(document), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) return std::string("not parsed: ") + parsed.description();
  // XPath is compiled in too; the Latin-1 document reads as UTF-8.
  const pugi::xpath_node name = xml.select_node("/Articles/Article[@code='A2']/Name");
  if (!name) return "no article A2";
  if (std::string(name.node().child_value()) != "Cr\xc3\xa8me") {
    return std::string("A2 is named \"") + name.node().child_value() + "\"";
  }
  return "";
}

// Latin-1 mode, where one byte is one character: exercises the Perl classes,
// the Unicode classes and the case folding, RE2's three generated tables.
std::string CheckRegex() {
  RE2::Options latin1;
  latin1.set_encoding(RE2::Options::EncodingLatin1);
  const RE2 pattern("(?i)(\\pL+) (\\d+)", latin1);
  if (!pattern.ok()) return "pattern refused: " + pattern.error();
  std::string word;
  int number = 0;
  if (!RE2::FullMatch("CR\xc8ME 125", pattern, &word, &number)) return "no match";
  if (word != "CR\xc8ME" || number != 125) return "wrong groups: " + word;
  const RE2 folded("cr\xe8me", [] {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_case_sensitive(false);
    return options;
  }());
  if (!RE2::FullMatch("CR\xc8ME", folded)) return "\\xc8 does not fold to \\xe8";
  return "";
}

std::string WinsockError(const char* what) {
  return std::string(what) + " failed, error " + std::to_string(WSAGetLastError());
}

std::string CheckUdp() {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return "WSAStartup failed";
  std::string problem;
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    problem = WinsockError("socket");
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    int length = sizeof address;
    const DWORD wait_ms = 5000;
    const std::string sent = "ping;Cr\xe8me\x01";
    char received[256];
    sockaddr_in from{};
    int from_length = sizeof from;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      problem = WinsockError("bind");
    } else if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      problem = WinsockError("getsockname");
    } else if (setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait_ms),
                          sizeof wait_ms) != 0) {
      problem = WinsockError("setsockopt");
    } else if (sendto(s, sent.data(), static_cast<int>(sent.size()), 0,
                      reinterpret_cast<sockaddr*>(&address),
                      sizeof address) != static_cast<int>(sent.size())) {
      problem = WinsockError("sendto");
    } else {
      const int got = recvfrom(s, received, sizeof received, 0, reinterpret_cast<sockaddr*>(&from),
                               &from_length);
      if (got < 0) {
        problem = WinsockError("recvfrom");
      } else if (std::string(received, got) != sent) {
        problem = "received other bytes than were sent";
      } else if (from.sin_port != address.sin_port) {
        problem = "the datagram came from another port";
      }
    }
    closesocket(s);
  }
  WSACleanup();
  return problem;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The new content is written beside the file, then moved over it in one step.
std::string CheckFileReplacement() {
  std::error_code error;
  const fs::path dir =
      fs::temp_directory_path(error) / ("vorelan-smoke-" + std::to_string(GetCurrentProcessId()));
  if (error || !fs::create_directories(dir, error)) return "no temporary folder: " + dir.string();
  const fs::path file = dir / L"Articles.xml";
  const fs::path next = dir / L"Articles.xml.tmp";
  WriteBytes(file, "old\r\n");
  WriteBytes(next, "new\r\n");
  std::string problem;
  if (!MoveFileExW(next.c_str(), file.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    problem = "MoveFileExW failed, error " + std::to_string(GetLastError());
  } else if (ReadBytes(file) != "new\r\n") {
    problem = "the file does not hold the new content";
  } else if (fs::exists(next)) {
    problem = "the new content is still beside the file";
  }
  fs::remove_all(dir, error);
  return problem;
}

}  // namespace

int main() {
  const struct {
    const char* name;
    std::string (*check)();
  } checks[] = {{"pugixml", CheckXml},
                {"RE2 in Latin-1", CheckRegex},
                {"UDP on 127.0.0.1", CheckUdp},
                {"MoveFileExW replacement", CheckFileReplacement}};
  int failed = 0;
  for (const auto& check : checks) {
    const std::string problem = check.check();
    if (problem.empty()) {
      std::printf("smoke: %s: ok\n", check.name);
    } else {
      std::printf("smoke: %s: FAILED: %s\n", check.name, problem.c_str());
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
