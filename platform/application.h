// The application object's one visible property: its title, which messages
// use as the program's name.
#pragma once

#include <string>

namespace vorelan {

class TApplication {
 public:
  // The title a program gets when nobody sets one: the executable's file
  // name without its directory and extension ("/opt/x/vorelan-server.exe"
  // gives "vorelan-server"). An empty path gives the empty text.
  static std::string TitleFromExecutable(const std::string& executablePath);

  TApplication() = default;
  explicit TApplication(const std::string& executablePath)
      : fTitle(TitleFromExecutable(executablePath)) {}

  const std::string& Title() const { return fTitle; }
  void SetTitle(const std::string& title) { fTitle = title; }

 private:
  std::string fTitle;
};

}  // namespace vorelan
