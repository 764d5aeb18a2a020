// A list of elements read as a table: one pass over the list gives every
// element's own values for a set of fields, so a caller never pairs the
// values of different elements.
#include <algorithm>

#include "store/lxmldb_nodes.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

namespace {

// The column read and the rows decide leaves and names the same way, which
// keeps them in step.
using store_nodes::HoldsOneNode;
using store_nodes::IsElementNamed;

// Counts the fields of a column read without building it: the column read
// appends ";" and each value, trims every ";" at both ends and counts the
// fields of what is left.
class TColumnFieldCounter {
 public:
  void AddValue(std::string_view Value) {
    Feed(";");
    Feed(Value);
  }
  int Count() const {
    if (!fSawOther) return 0;
    return static_cast<int>(fSeparators - fLeading - fTrailing) + 1;
  }

 private:
  void Feed(std::string_view Chunk) {
    if (Chunk.empty()) return;
    fSeparators += static_cast<size_t>(std::count(Chunk.begin(), Chunk.end(), ';'));
    const size_t first = Chunk.find_first_not_of(';');
    if (!fSawOther) {
      if (first == std::string_view::npos) {
        fLeading += Chunk.size();
      } else {
        fLeading += first;
        fSawOther = true;
      }
    }
    const size_t last = Chunk.find_last_not_of(';');
    if (last == std::string_view::npos) {
      fTrailing += Chunk.size();
    } else {
      fTrailing = Chunk.size() - last - 1;
    }
  }

  size_t fSeparators = 0;
  size_t fLeading = 0;
  size_t fTrailing = 0;
  bool fSawOther = false;
};

// Element names of a dotted path of plain names.
std::vector<std::string> SplitFieldPath(const std::string& APath) {
  std::vector<std::string> names;
  size_t start = 0;
  while (true) {
    const size_t dot = APath.find('.', start);
    names.push_back(
        APath.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return names;
}

// Visits, in the column read's order, every value one field path gives under
// FromNode; stops early when Visit answers false.
template <class TVisit>
bool VisitLeaves(pugi::xml_node FromNode, const std::vector<std::string>& Names, size_t Depth,
                 TVisit& Visit) {
  const bool last = Depth + 1 == Names.size();
  for (pugi::xml_node child = FromNode.first_child(); child; child = child.next_sibling()) {
    if (!IsElementNamed(child, Names[Depth])) continue;
    if (last) {
      if (HoldsOneNode(child) && !Visit(std::string_view(child.first_child().value())))
        return false;
    } else if (!VisitLeaves(child, Names, Depth + 1, Visit)) {
      return false;
    }
  }
  return true;
}

// Calls Visit on each element the names lead to from FromNode, in document order.
template <class TVisit>
void ForEachListElement(pugi::xml_node FromNode, const std::vector<std::string>& Names,
                        size_t Depth, TVisit&& Visit) {
  for (pugi::xml_node child = FromNode.first_child(); child; child = child.next_sibling()) {
    if (!IsElementNamed(child, Names[Depth])) continue;
    if (Depth + 1 == Names.size()) {
      Visit(child);
    } else {
      ForEachListElement(child, Names, Depth + 1, Visit);
    }
  }
}

}  // namespace

TElementRows TXMLDBManager::GetRows(const std::string& AListPath,
                                    const std::vector<std::string>& AFieldPaths) const {
  TElementRows rows;
  rows.FieldCount = AFieldPaths.size();
  std::vector<std::vector<std::string>> fieldNames;
  fieldNames.reserve(AFieldPaths.size());
  for (const std::string& path : AFieldPaths) fieldNames.push_back(SplitFieldPath(path));
  std::vector<TColumnFieldCounter> counters(AFieldPaths.size());
  if (AFieldPaths.empty()) return rows;
  const std::vector<std::string> listNames = SplitFieldPath(AListPath);

  // Sized once: growing a table of a hundred thousand rows would hold two
  // copies of it for a moment.
  size_t elementCount = 0;
  ForEachListElement(RootElement(), listNames, 0, [&](pugi::xml_node) { ++elementCount; });
  rows.Values.reserve(elementCount * AFieldPaths.size());
  ForEachListElement(RootElement(), listNames, 0, [&](pugi::xml_node element) {
    for (size_t f = 0; f < fieldNames.size(); ++f) {
      // The row keeps the element's first value; every value still counts.
      bool first = true;
      std::string_view rowValue;
      auto visit = [&](std::string_view value) {
        if (first) rowValue = value;
        first = false;
        counters[f].AddValue(value);
        return true;
      };
      VisitLeaves(element, fieldNames[f], 0, visit);
      rows.Values.push_back(rowValue);
    }
  });
  rows.ColumnCounts.reserve(counters.size());
  for (const TColumnFieldCounter& counter : counters) rows.ColumnCounts.push_back(counter.Count());
  return rows;
}

}  // namespace vorelan
