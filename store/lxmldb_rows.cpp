// A list of elements read as a table: one pass over the list gives every
// element's own values for a set of fields, so a caller never pairs the
// values of different elements.
#include <algorithm>
#include <cstring>

#include "store/lxmldb_nodes.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

namespace {

using store_nodes::HoldsOneNode;
using store_nodes::IsElementNamed;
using store_nodes::SameName;

// Counts the fields of a column read without building it: the column read
// appends ";" and each value, trims every ";" at both ends and counts the
// fields of what is left.
class TColumnFieldCounter {
 public:
  void AddValue(std::string_view Value) {
    if (Value.empty() || Value.find(';') != std::string_view::npos) {
      Feed(";");
      Feed(Value);
      return;
    }
    // The usual value: one ";" then text with none, which ends any run of
    // trailing separators.
    ++fSeparators;
    if (!fSawOther) ++fLeading;
    fSawOther = true;
    fTrailing = 0;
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

// Visits, in the column read's order, every value the field path Names
// gives under FromNode from its name at Depth on. The column read takes a
// leaf's value only when the leaf holds exactly one node; the same rule here
// keeps the rows and the column reads in step. The recursion is as deep as
// the field path is long, whatever the document.
template <class TVisit>
void VisitLeaves(pugi::xml_node FromNode, const std::vector<std::string>& Names, size_t Depth,
                 TVisit& Visit) {
  const bool last = Depth + 1 == Names.size();
  for (pugi::xml_node child = FromNode.first_child(); child; child = child.next_sibling()) {
    if (!IsElementNamed(child, Names[Depth])) continue;
    if (!last) {
      VisitLeaves(child, Names, Depth + 1, Visit);
      continue;
    }
    std::string_view value;
    if (HoldsOneNode(child, value)) Visit(value);
  }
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

std::vector<int> TXMLDBManager::ForEachRow(const std::string& AListPath,
                                           const std::vector<std::string>& AFieldPaths,
                                           const TRowVisitor& Visit) const {
  const size_t fieldCount = AFieldPaths.size();
  std::vector<std::vector<std::string>> fieldNames;
  fieldNames.reserve(fieldCount);
  for (const std::string& path : AFieldPaths) fieldNames.push_back(SplitFieldPath(path));
  std::vector<TColumnFieldCounter> counters(fieldCount);
  std::vector<std::string_view> values(fieldCount);
  std::vector<char> seen(fieldCount);
  const std::vector<std::string> listNames = SplitFieldPath(AListPath);

  ForEachListElement(RootElement(), listNames, 0, [&](pugi::xml_node element) {
    std::fill(values.begin(), values.end(), std::string_view());
    std::fill(seen.begin(), seen.end(), 0);
    // One pass over the element's children serves every field: the values
    // of each field still come in document order.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      const char* name = child.name();
      if (name[0] == 0) continue;
      int type = -1;
      for (size_t f = 0; f < fieldCount; ++f) {
        const std::vector<std::string>& names = fieldNames[f];
        if (name[0] != names[0][0] || !SameName(name, names[0])) continue;
        if (type < 0) type = child.type();
        if (type != pugi::node_element) continue;
        // The row keeps the element's first value; every value still counts.
        auto visit = [&](std::string_view value) {
          if (!seen[f]) values[f] = value;
          seen[f] = 1;
          counters[f].AddValue(value);
        };
        if (names.size() == 1) {
          std::string_view value;
          if (HoldsOneNode(child, value)) visit(value);
        } else {
          VisitLeaves(child, names, 1, visit);
        }
      }
    }
    Visit(values.data());
  });
  std::vector<int> counts;
  counts.reserve(fieldCount);
  for (const TColumnFieldCounter& counter : counters) counts.push_back(counter.Count());
  return counts;
}

TElementRows TXMLDBManager::GetRows(const std::string& AListPath,
                                    const std::vector<std::string>& AFieldPaths) const {
  TElementRows rows;
  rows.FieldCount = AFieldPaths.size();
  if (AFieldPaths.empty()) return rows;
  rows.ColumnCounts = ForEachRow(AListPath, AFieldPaths, [&](const std::string_view* Values) {
    rows.Values.insert(rows.Values.end(), Values, Values + rows.FieldCount);
  });
  return rows;
}

}  // namespace vorelan
