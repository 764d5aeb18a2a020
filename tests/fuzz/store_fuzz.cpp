// Fuzzes the catalogue store: arbitrary bytes as the catalogue file, then
// reads, writes and deletions by fuzzed paths, then saving and reading back.
//
// The input is the file's bytes, a line "%%", then one operation a line:
//   g<path>          read (Get) the path
//   c<N><path>       read it expecting N values (one digit)
//   p<path>          write (Put)
//   d<path>          delete
//   r<list>|<f>,<f>  read the list as rows (GetRows) with those fields
//   s                save
//   e<code>|<value>  on a second store, write the value through an escaped
//                    path "chk-code=<code>.v=<value>" and read it back
//
// Invariants:
// - a file the store cannot read gives a reason, and nothing is written;
// - a save right after the load, with nothing changed, leaves the file as it
//   was;
// - a file it reads saves (whole) to bytes that read back and save to the
//   same bytes;
// - a read expecting N values answers what the plain read answers, with a
//   warning exactly when the count differs;
// - rows count the values the column reads count, and their values come in
//   the column's order;
// - a save that writes only what changed since the last one writes the
//   bytes a save of the whole document writes;
// - every save succeeds and reads back; after the operations the saved file
//   reads back the same values, empty ones included, for every path read,
//   written or deleted and for the path of every element of the document
//   before and after the operations, and saving that again gives the same
//   bytes;
// - a value written through an escaped path reads back exactly, in memory
//   and from the saved file; one XML cannot hold (see
//   TStringManager::FirstUnstorableByte) is not written at all.
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/lxmldb_path.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/fuzz/fuzz_support.h"
#include "text/lstring_manager_unit.h"

namespace vorelan::fuzz {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<TXMLDBManager> Load(const std::string& File) {
  std::string reason;
  std::unique_ptr<TXMLDBManager> store = TXMLDBManager::Create(File, reason);
  FUZZ_CHECK(store != nullptr || !reason.empty(), "a refused file without a reason");
  return store;
}

// Saves and answers the bytes written.
std::string SaveBytes(TXMLDBManager& Store) {
  FUZZ_CHECK(Store.Save(), "a save failed");
  return ReadFile(Store.DBFileName());
}

// Saves the whole document, changed or not: the file changed behind the
// store's back (a line end added after the root), so it is written from the
// document.
std::string SaveWholeBytes(TXMLDBManager& Store) {
  WriteFile(Store.DBFileName(), ReadFile(Store.DBFileName()) + "\n");
  return SaveBytes(Store);
}

// Saves, writing anew only what changed since the last save, then saves the
// whole document again (the file changed behind the store's back, so it
// cannot copy from it): both must write the same bytes.
std::string SaveAndCompareWithAWholeSave(TXMLDBManager& Store) {
  const std::string saved = SaveBytes(Store);
  WriteFile(Store.DBFileName(), saved + "\n");
  const std::string whole = SaveBytes(Store);
  FUZZ_CHECK(whole == saved, "a save of the changes alone wrote\n", saved.substr(0, 600),
             "\n--- where the whole document is\n", whole.substr(0, 600));
  return saved;
}

std::vector<std::string> Values(const std::string& Joined) {
  std::vector<std::string> values;
  size_t start = 0;
  while (start <= Joined.size() && !Joined.empty()) {
    const size_t end = Joined.find(';', start);
    values.push_back(Joined.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return values;
}

// The path of every element of a saved document (its own first attribute
// as filter when it has one with a value), at most Max of them.
void ElementPaths(pugi::xml_node Node, const std::string& Prefix, std::vector<std::string>& Paths,
                  size_t Max) {
  for (pugi::xml_node c = Node.first_child(); c && Paths.size() < Max; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    std::string pattern = EscapePathValue(c.name());
    const pugi::xml_attribute a = c.first_attribute();
    if (a && *a.name() != '\0' && *a.value() != '\0') {
      pattern += "-" + EscapePathValue(a.name()) + "=" + EscapePathValue(a.value());
    }
    const std::string path = Prefix.empty() ? pattern : Prefix + "." + pattern;
    Paths.push_back(path);
    ElementPaths(c, path, Paths, Max);
  }
}

void CheckRows(const TXMLDBManager& Store, std::string_view Line) {
  const size_t bar = Line.find('|');
  if (bar == std::string_view::npos) return;
  const std::string list(Line.substr(0, bar));
  std::vector<std::string> fields;
  for (std::string& f : Values(std::string(Line.substr(bar + 1)))) fields.push_back(f);
  // Rows take plain names: keep to paths the column read reads the same way.
  auto plain = [](const std::string& path) {
    if (path.empty() || path.front() == '.' || path.back() == '.' ||
        path.find("..") != std::string::npos) {
      return false;
    }
    return path.find_first_of("-=\\") == std::string::npos;
  };
  if (!plain(list)) return;
  std::vector<std::string> kept;
  for (const std::string& f : fields) {
    if (plain(f)) kept.push_back(f);
  }
  const TElementRows rows = Store.GetRows(list, kept);
  FUZZ_CHECK(rows.ColumnCounts.size() == kept.size(), "a count per field");
  for (size_t f = 0; f < kept.size(); ++f) {
    const std::string column = Store.Get(list + "." + kept[f], -1);
    FUZZ_CHECK(rows.ColumnCounts[f] == SM->FieldCount(column, ';'), "rows of ", list, " count ",
               rows.ColumnCounts[f], " values of ", kept[f], ", the column read ",
               SM->FieldCount(column, ';'));
    const std::vector<std::string> values = Values(column);
    size_t next = 0;
    for (size_t r = 0; r < rows.RowCount(); ++r) {
      const std::string_view v = rows.Value(r, f);
      if (v.empty() || v.find(';') != std::string_view::npos) continue;
      while (next < values.size() && values[next] != v) ++next;
      FUZZ_CHECK(next < values.size(), "row ", r, " of ", list, " holds ", v, " for ", kept[f],
                 ", not in the column's order");
      ++next;
    }
  }
}

// The second store, where values go through escaped paths.
class TEscapeCheck {
 public:
  TEscapeCheck() : fFile(ScratchDir() + "/escape.xml") {
    WriteFile(fFile, "<r/>");
    fStore = Load(fFile);
    FUZZ_CHECK(fStore != nullptr, "the escape check's store");
  }

  void Write(std::string_view Line) {
    const size_t bar = Line.find('|');
    if (bar == std::string_view::npos) return;
    const std::string code(Line.substr(0, bar));
    const std::string value(Line.substr(bar + 1));
    // A value holding ";" reads as several.
    if (code.empty() || value.find(';') != std::string::npos) return;
    if (SM->FirstUnstorableByte(code) != 0 || SM->FirstUnstorableByte(value) != 0) {
      const std::string before = fStore->Get(Path(code) + ".v", -1);
      const size_t codes = fStore->Count("chk");
      fStore->Put(Path(code) + ".v=" + EscapePathValue(value));
      FUZZ_CHECK(fStore->Get(Path(code) + ".v", -1) == before && fStore->Count("chk") == codes,
                 "text XML cannot hold was written under code [", code, "]");
      return;
    }
    fStore->Put(Path(code) + ".v=" + EscapePathValue(value));
    fWritten[code] = value;
    const std::string read = fStore->Get(Path(code) + ".v", -1);
    FUZZ_CHECK(read == value, "wrote [", value, "] under code [", code, "], read [", read, "]");
  }

  void CheckSaved() {
    if (fWritten.empty()) return;
    SaveBytes(*fStore);
    const std::unique_ptr<TXMLDBManager> reloaded = Load(fFile);
    FUZZ_CHECK(reloaded != nullptr, "the escape check's saved file does not read back");
    for (const auto& [code, value] : fWritten) {
      const std::string read = reloaded->Get(Path(code) + ".v", -1);
      FUZZ_CHECK(read == value, "saved [", value, "] under code [", code, "], read back [", read,
                 "]");
    }
  }

 private:
  static std::string Path(const std::string& code) { return "chk-code=" + EscapePathValue(code); }
  std::string fFile;
  std::unique_ptr<TXMLDBManager> fStore;
  std::map<std::string, std::string> fWritten;
};

// The read of what a write path writes: the path without its value.
std::string WrittenPath(const std::string& APath) {
  std::vector<std::string> patterns = SplitEscaped(APath, '.');
  patterns.back() = SplitEscaped(patterns.back(), '=').front();
  std::string path;
  for (size_t i = 0; i < patterns.size(); ++i) path += (i ? "." : "") + patterns[i];
  return path;
}

// The values both stores read at Path, empty ones in their places.
void CheckSameValues(const TXMLDBManager& Memory, const TXMLDBManager& Reloaded,
                     const std::string& Path, const std::string& Saved) {
  const std::string before = Memory.Get(Path, -1);
  const std::string after = Reloaded.Get(Path, -1);
  FUZZ_CHECK(before == after, "the path [", Path, "] read [", before.substr(0, 200),
             "] before saving and [", after.substr(0, 200), "] after; saved:\n",
             Saved.substr(0, 600));
}

// A file the store refuses stays as it was, alone in its folder.
void CheckRefusedFileLeftAlone(const std::string& File, std::string_view Bytes) {
  FUZZ_CHECK(ReadFile(File) == Bytes, "a file the store refused was changed");
  size_t names = 0;
  for (const auto& e : fs::directory_iterator(ScratchDir())) names += e.exists() ? 1 : 0;
  FUZZ_CHECK(names == 1, "a refused file left other files beside it");
}

// Saved with nothing changed, the file read stays as it was; saved whole,
// what the store read gives bytes that read back and save the same. Answers
// the paths of the elements of what it saved.
std::vector<std::string> CheckFirstSave(TXMLDBManager& Store, const std::string& File,
                                        std::string_view Bytes) {
  FUZZ_CHECK(SaveBytes(Store) == Bytes, "a save with nothing changed rewrote the file");
  const std::string first = SaveWholeBytes(Store);
  std::vector<std::string> paths;
  pugi::xml_document parsed;
  parsed.load_string(first.c_str());
  ElementPaths(parsed.document_element(), "", paths, 300);
  const std::unique_ptr<TXMLDBManager> again = Load(File);
  FUZZ_CHECK(again != nullptr, "a saved catalogue does not read back:\n", first.substr(0, 400));
  const std::string second = SaveWholeBytes(*again);
  FUZZ_CHECK(second == first, "saving what a save wrote changes it:\n", first.substr(0, 400),
             "\n---\n", second.substr(0, 400));
  return paths;
}

// "c<N><path>": a read expecting N values answers what the plain read
// answers, and warns exactly when the count differs.
void CheckCountedRead(const TXMLDBManager& Store, const std::string& Arg,
                      std::vector<std::string>& Paths) {
  if (Arg.empty() || Arg[0] < '0' || Arg[0] > '9') return;
  const int expected = Arg[0] - '0';
  const std::string path = Arg.substr(1);
  TQuietLog& log = TQuietLog::Get();
  const size_t warningsBefore = log.Warnings().size();
  const std::string counted = Store.Get(path, expected);
  const bool warned = log.Warnings().size() > warningsBefore;
  FUZZ_CHECK(counted == Store.Get(path, -1), "a count changes what a read answers");
  FUZZ_CHECK(warned == (SM->FieldCount(counted, ';') != expected), "expected ", expected,
             " values, read ", SM->FieldCount(counted, ';'), ", warned: ", warned);
  Paths.push_back(path);
}

// Runs the operations of the script, one a line; the paths they read, write
// or delete are added to Paths.
void RunScript(TXMLDBManager& Store, std::string_view Script, TEscapeCheck& Escapes,
               std::vector<std::string>& Paths) {
  for (std::string_view line : SplitLines(Script)) {
    if (line.empty()) continue;
    const std::string arg(line.substr(1));
    switch (line[0]) {
      case 'g':
        Store.Get(arg, -1);
        Paths.push_back(arg);
        break;
      case 'c': CheckCountedRead(Store, arg, Paths); break;
      case 'p':
        Store.Put(arg);
        Paths.push_back(WrittenPath(arg));
        break;
      case 'd':
        Store.Delete(arg);
        Paths.push_back(arg);
        break;
      case 'r': CheckRows(Store, arg); break;
      case 's': SaveAndCompareWithAWholeSave(Store); break;
      case 'e': Escapes.Write(arg); break;
      default: break;
    }
  }
}

// After the changes: the saved file reads back the same values at Paths and
// at the path of every element it holds, and is stable once saved again.
void CheckSavedChanges(TXMLDBManager& Store, const std::string& File,
                       std::vector<std::string>& Paths) {
  const std::string saved = SaveAndCompareWithAWholeSave(Store);
  const std::unique_ptr<TXMLDBManager> reloaded = Load(File);
  FUZZ_CHECK(reloaded != nullptr, "a saved catalogue does not read back:\n", saved.substr(0, 400));
  pugi::xml_document parsed;
  parsed.load_string(saved.c_str());
  ElementPaths(parsed.document_element(), "", Paths, Paths.size() + 300);
  for (const std::string& path : Paths) CheckSameValues(Store, *reloaded, path, saved);

  // Saved once more, it saves to the same bytes.
  const std::string resaved = SaveWholeBytes(*reloaded);
  const std::unique_ptr<TXMLDBManager> third = Load(File);
  FUZZ_CHECK(third != nullptr, "a saved catalogue does not read back");
  FUZZ_CHECK(SaveWholeBytes(*third) == resaved, "load and save is not stable:\n",
             resaved.substr(0, 400));
}

}  // namespace
}  // namespace vorelan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vorelan::fuzz;
  TQuietLog::Get().Clear();
  const auto [fileBytes, script] = SplitAtMarker(AsText(Data, Size));
  const std::string file = ScratchDir() + "/Articles.xml";
  fs::remove(ScratchDir() + "/escape.xml");
  WriteFile(file, fileBytes);

  std::unique_ptr<vorelan::TXMLDBManager> store = Load(file);
  if (!store) {
    CheckRefusedFileLeftAlone(file, fileBytes);
    return 0;
  }
  // Compared before and after the last save.
  std::vector<std::string> paths = CheckFirstSave(*store, file, fileBytes);
  TEscapeCheck escapes;
  RunScript(*store, script, escapes, paths);
  escapes.CheckSaved();
  CheckSavedChanges(*store, file, paths);
  return 0;
}
