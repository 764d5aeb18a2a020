// A test fixture around the real server: started headless on a free port in
// a fresh temporary directory, on the catalogue the test gives, and stopped
// (by its process id) when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/server_process.h"

namespace vorelan::e2e {

// The whole content of a file; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class ServerTest : public ::testing::Test {
 protected:
  // Writes the settings and ACatalogue into Dir, starts the server there and
  // waits until it listens. A failure here stops the test.
  void StartServer(const std::string& ACatalogue) {
    Port = FreeUdpPort();
    ASSERT_NE(Port, 0);
    WriteServerData(Dir.Path(), Port, ACatalogue);
    ASSERT_TRUE(Server.Start(Dir.Path()));
    ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 10000))
        << Server.Stdout() << Server.Stderr();
  }

  TTempDir Dir;
  uint16_t Port = 0;
  TServerProcess Server;
};

}  // namespace vorelan::e2e
