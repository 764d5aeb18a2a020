// The fuzz build's guard for the checked-in starting corpora: libFuzzer writes
// every new input it finds into the first folder it is given, so a target run
// by hand on tests/fuzz/corpus/<target> would fill the source tree with
// generated files. A first folder inside the starting corpora is refused (later
// folders are only read); scripts/fuzz runs each target on a copy under
// build-fuzz/runs/.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

bool Inside(const fs::path& Path, const fs::path& Folder) {
  std::error_code ec;
  const fs::path path = fs::weakly_canonical(Path, ec);
  if (ec) return false;
  const fs::path folder = fs::weakly_canonical(Folder, ec);
  if (ec) return false;
  const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  for (int i = 1; i < *Argc; ++i) {
    const std::string arg = (*Argv)[i];
    if (arg.empty() || arg[0] == '-') continue;
    std::error_code ec;
    if (!fs::is_directory(arg, ec)) continue;
    if (Inside(arg, VORELAN_STARTING_CORPUS_DIR)) {
      std::fprintf(stderr,
                   "%s is a checked-in starting corpus: libFuzzer would write its new inputs "
                   "there. Run on a copy (scripts/fuzz does), give it after a folder of "
                   "your own, or give its files one by one to replay them.\n",
                   arg.c_str());
      std::exit(2);
    }
    break;
  }
  return 0;
}
