// General-purpose containers: an owning list of objects that reports misuse
// through the message log instead of failing, and a key/value list kept sorted
// by key for dichotomic lookup (the settings reader's sections and keys, the
// per-client update lists).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "log/ltrace_unit.h"

namespace vorelan {

// An ordered list that owns its items: clearing or destroying it releases
// every item still in it. An entry may be empty (nullptr). T may be a base
// class: items are released through T's (virtual) destructor.
template <class T>
class TMyList {
 public:
  explicit TMyList(std::string Id = "") : fId(std::move(Id)) {}
  virtual ~TMyList() = default;
  TMyList(const TMyList&) = delete;
  TMyList& operator=(const TMyList&) = delete;

  // Appends Item and returns its index. An empty item is still appended,
  // after a warning.
  int Add(std::unique_ptr<T> Item) {
    if (!Item) M->Warning("lTypes_Unit:TMyList.Add: Adding nil to list");
    fList.push_back(std::move(Item));
    return GetCount() - 1;
  }

  // Puts Item at Index (0 to GetCount(); GetCount() appends). An empty item
  // or a bad index is refused with an error, and the list is unchanged.
  bool Insert(int Index, std::unique_ptr<T> Item) {
    if (!Item) {
      M->Error("llTypes_Unit:TMyList.Insert:Non Assigned Item");
      return false;
    }
    if (Index < 0) {
      M->Error("llTypes_Unit:TMyList.Insert: index negatif ", Index);
      return false;
    }
    if (Index > GetCount()) {
      M->Error("llTypes_Unit:TMyList.Insert: index trop grand ", Index);
      return false;
    }
    fList.insert(fList.begin() + Index, std::move(Item));
    return true;
  }

  // Removes the entry at Index and hands its item back to the caller, who
  // then owns it (discarding the result releases it). A bad index is refused
  // with an error and gives nothing.
  std::unique_ptr<T> Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) {
      M->Error("lTypes_Unit:TMyList.Delete : Bad index ", Index);
      return nullptr;
    }
    std::unique_ptr<T> item = std::move(fList[static_cast<size_t>(Index)]);
    fList.erase(fList.begin() + Index);
    return item;
  }

  // The item at Index, still owned by the list; nullptr (after an error) for
  // a bad index or an empty entry.
  T* GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) {
      M->Mess("TMyList.GetItem[", Index, "] : index hors limites liste id : ", fId);
      M->Error("TMyList.GetItem : Result est nil");
      return nullptr;
    }
    T* item = fList[static_cast<size_t>(Index)].get();
    if (!item) {
      M->Error("TMyList.GetItem : resultat nil");
      M->Error("TMyList.GetItem : Result est nil");
    }
    return item;
  }

  int GetCount() const { return static_cast<int>(fList.size()); }

  void ClearAndFreeEachObject() { fList.clear(); }

  const std::string& Id() const { return fId; }

 protected:
  // Unchecked access for derived lists that have already validated Index.
  T* ItemAt(int Index) const { return fList[static_cast<size_t>(Index)].get(); }

 private:
  std::vector<std::unique_ptr<T>> fList;
  std::string fId;
};

class TPairOfStrings {
 public:
  TPairOfStrings(std::string AKey, std::string AValue)
      : Key(std::move(AKey)), Value(std::move(AValue)) {}
  std::string Key;
  std::string Value;
};

// Pairs with unique keys, kept in ascending byte order of their keys
// (case-sensitive), so lookups are dichotomic.
class TListOfPairOfStrings : public TMyList<TPairOfStrings> {
 public:
  using TMyList<TPairOfStrings>::TMyList;

  // The position of TheKey when present, otherwise where it would be inserted
  // to keep the order (0 to GetCount()).
  int GetIndex(const std::string& TheKey) const;
  // Sets TheKey to TheValue (replacing the value of a key already present).
  // An empty key is refused with an error; an empty value is stored after a
  // warning.
  void AddKeyValue(const std::string& TheKey, const std::string& TheValue);
  // The value of TheKey; "" and a warning when absent.
  std::string GetValue(const std::string& TheKey) const;

 private:
  // The key at Index; "" for an empty entry, so a stray nullptr never crashes
  // the search.
  const std::string& KeyAt(int Index) const;
};

}  // namespace vorelan
