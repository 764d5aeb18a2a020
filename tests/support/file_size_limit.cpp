/*
 * Holds a lowered file size limit for the object's lifetime.
 */
#include "tests/support/file_size_limit.h"

namespace vorelan::testing {

TFileSizeLimit::TFileSizeLimit(rlim_t Bytes) {
  if (getrlimit(RLIMIT_FSIZE, &fSaved) != 0) return;
  rlimit small = fSaved;
  // The hard limit stays as read, so the soft one can rise again unprivileged.
  small.rlim_cur = Bytes;
  fSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
  fSet = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

TFileSizeLimit::~TFileSizeLimit() {
  if (fSet) setrlimit(RLIMIT_FSIZE, &fSaved);
  if (fSavedHandler != SIG_ERR) std::signal(SIGXFSZ, fSavedHandler);
}

}  // namespace vorelan::testing
