// A look-up of the children of one node by an attribute's value, so that
// the article prefix ("articles.article-code=" and a code), which every
// article command uses, finds its article without visiting every article of
// the catalogue.
//
// The index answers exactly what a walk over the children would: the
// element children with that name whose first attribute of that name has
// that value, in document order. It is built on first use and kept in step
// by the store: a child appended to an indexed node is added, a child about
// to be removed is taken out, and any other removal that could free indexed
// nodes clears it (text changes keep it valid, and the store never changes
// an attribute of an existing element).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace vorelan {

class TAttributeIndex {
 public:
  // Appends the matching children of Parent to Out, in document order.
  void Find(pugi::xml_node Parent, const std::string& Name, const std::string& AttributeName,
            const std::string& Value, std::vector<pugi::xml_node>& Out);
  // Child was appended as the last child of Parent, its attributes set.
  void Appended(pugi::xml_node Parent, pugi::xml_node Child);
  // Child of Parent is about to be removed.
  void Removing(pugi::xml_node Parent, pugi::xml_node Child);
  // Child was put among the children of Parent, anywhere: where no other
  // child has its value, it is taken in; else the index is built again on
  // its next use, which puts them in document order.
  void Inserted(pugi::xml_node Parent, pugi::xml_node Child);
  void Clear() { fIndexes.clear(); }

 private:
  // The children of one value: most values have one.
  struct TMatches {
    pugi::xml_node First;
    std::vector<pugi::xml_node> More;
  };
  // The keys are views of the attribute values inside the document: they
  // live as long as the elements that carry them, which leave the index
  // before they go.
  using TByValue = std::unordered_map<std::string_view, TMatches>;
  struct TIndex {
    const void* Parent;
    std::string Name;
    std::string AttributeName;
    TByValue ByValue;
  };
  // A few lists are indexed in practice (the article list by code); the cap
  // keeps odd paths from piling indexes up.
  static constexpr size_t kMaxIndexes = 8;

  static void Add(TByValue& ByValue, pugi::xml_node Child, const std::string& AttributeName);

  std::vector<TIndex> fIndexes;
};

}  // namespace vorelan
