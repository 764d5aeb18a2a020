#include "app/program/init.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/catalogue/data_files.h"
#include "app/program/default_settings.h"
#include "log/ltrace_unit.h"

namespace vorelan {

namespace {

void ReportFailure(const std::string& Reason) {
  M->PrintOnStderr(TMessenger::TStderrPriority::Error, "vorelan-server: " + Reason);
}

}  // namespace

int RunInit() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(CONST_DATA_DIRNAME, error);
  if (error) {
    ReportFailure(std::string("cannot create ") + CONST_DATA_DIRNAME + ": " + error.message());
    return 1;
  }
  struct TNewFile {
    const char* Name;
    std::string Content;
  };
  const TNewFile files[] = {
      {CONST_PARAMETRE_FILENAME, DefaultSettingsText()},
      {CONST_ARTICLES_XML_FILENAME,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles/>\r\n"
       "</catalogue>\r\n"},
  };
  for (const TNewFile& file : files) {
    if (fs::exists(file.Name, error)) {
      std::printf("%s already exists, left unchanged\n", file.Name);
      continue;
    }
    std::ofstream out(file.Name, std::ios::binary);
    out << file.Content;
    out.close();
    if (!out) {
      ReportFailure(std::string("cannot write ") + file.Name);
      return 1;
    }
    std::printf("created %s\n", file.Name);
  }
  return 0;
}

}  // namespace vorelan
