/*
 * Compares the device and inode given in JOURNAL_STREAM with those fstat reports for stderr; an
 * absent or malformed value gives false.
 */
#include "app/journal_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace vorelan {

bool StderrIsJournalStream() {
  const char* value = std::getenv("JOURNAL_STREAM");
  if (!value || !*value) return false;
  uintmax_t device = 0, inode = 0;
  char rest = 0;
  // The final %c detects leftovers: "8:1234" converts two items, "8:1234x" three.
  if (std::sscanf(value, "%" SCNuMAX ":%" SCNuMAX "%c", &device, &inode, &rest) != 2) return false;
  struct stat info {};
  if (fstat(STDERR_FILENO, &info) != 0) return false;
  return static_cast<uintmax_t>(info.st_dev) == device &&
         static_cast<uintmax_t>(info.st_ino) == inode;
}

}  // namespace vorelan
