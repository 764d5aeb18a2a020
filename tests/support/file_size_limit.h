// A full disk as the tests make one: a limit on the size of the files this
// process writes (ulimit -f), which binds root too, with SIGXFSZ ignored so
// that a write past it fails (EFBIG) instead of ending the test. POSIX only.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace vorelan::testing {

class TFileSizeLimit {
 public:
  // Writes past Bytes fail from now on, until this is destroyed.
  explicit TFileSizeLimit(rlim_t Bytes);
  // The previous limit and the previous handling of SIGXFSZ back.
  ~TFileSizeLimit();
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  // False when the system refused the limit (the test cannot go on).
  bool Set() const { return fSet; }

 private:
  rlimit fSaved{};
  void (*fSavedHandler)(int) = SIG_ERR;  // SIG_ERR: not changed
  bool fSet = false;
};

}  // namespace vorelan::testing
