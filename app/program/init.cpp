/*
 * Creates the data folder first, then walks a small table of file names and contents and creates
 * the files that are absent. A failure ends the run with status 1 and keeps what was already
 * created, so a later run skips those files and goes on with the rest. Progress goes to stdout,
 * failures to stderr through the message log.
 */
#include "app/program/init.h"

#include <cstdio>
#include <string>

#include "app/catalogue/data_files.h"
#include "app/program/default_settings.h"
#include "log/ltrace_unit.h"
#include "platform/os/whole_files.h"

namespace vorelan {

namespace {

void ReportFailure(const std::string& Reason) {
  M->PrintOnStderr(TMessenger::TStderrPriority::Error, "vorelan-server: " + Reason);
}

}  // namespace

int RunInit(TFileSystem& Files) {
  std::string reason;
  // An empty model: the folder any new one is (0777 less the umask).
  if (!Files.MakeFolderLike(CONST_DATA_DIRNAME, "", reason)) {
    ReportFailure(std::string("cannot create ") + CONST_DATA_DIRNAME + ": " +
                  SystemWordsOf(reason));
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
    TFileIdentity identity;
    // Only the presence of the name counts, not the content, so an edited settings file or a
    // filled catalogue is kept.
    if (Files.IdentityOf(file.Name, identity)) {
      std::printf("%s already exists, left unchanged\n", file.Name);
      continue;
    }
    if (!ReplaceFileWith(Files, file.Name, file.Content, reason,
                         {.Like = "", .AsNewFileWhenAbsent = true})) {
      ReportFailure(std::string("cannot write ") + file.Name);
      return 1;
    }
    std::printf("created %s\n", file.Name);
  }
  return 0;
}

}  // namespace vorelan
