/*
 * Keeps string pairs sorted by key, with one entry per key, so that lookups can use binary search.
 * AddKeyValue and GetValue both rely on GetIndex, which gives the key's position or, if it is
 * absent, the place where it belongs; they must therefore compare the key found there.
 */
#include "base/ltypes_unit.h"

namespace vorelan {

namespace {
const std::string kNoKey;
}

const std::string& TListOfPairOfStrings::KeyAt(int Index) const {
  const TPairOfStrings* pair = ItemAt(Index);
  return pair ? pair->Key : kNoKey;
}

int TListOfPairOfStrings::GetIndex(const std::string& TheKey) const {
  // Dichotomic search over [Deb, Fin]; each round narrows the range by at
  // least one entry, so it ends after about log2(count) rounds.
  int Deb = 0;
  // An empty list gives Fin = -1 and returns 0 at once. With keys a, c, e, g, looking for d
  // narrows [0, 3] to [1, 2], then [1, 1], where d > c returns 2, the place before e.
  int Fin = GetCount() - 1;
  while (true) {
    if (Deb > Fin) return Deb;
    const std::string& first = KeyAt(Deb);
    const std::string& last = KeyAt(Fin);
    if (TheKey == first) return Deb;
    if (TheKey == last) return Fin;
    if (TheKey < first) return Deb;
    if (TheKey > last) return Fin + 1;
    const int m = Deb + (Fin - Deb) / 2;
    if (TheKey < KeyAt(m)) {
      Deb = Deb + 1;
      Fin = m;
    } else {
      Deb = m;
      Fin = Fin - 1;
    }
  }
}

void TListOfPairOfStrings::AddKeyValue(const std::string& TheKey, const std::string& TheValue) {
  if (TheKey.empty()) {
    M->Error("LTypes_Unit:TListOfPairOfStrings.add: cle vide");
    return;
  }
  if (TheValue.empty()) M->Warning("LTypes_Unit:TListOfPairOfStrings.add: data vide");
  const int index = GetIndex(TheKey);
  // The index equals the count when the key sorts after the last entry.
  if (index < GetCount()) {
    TPairOfStrings* pair = ItemAt(index);
    if (pair && pair->Key == TheKey) {
      pair->Value = TheValue;
      return;
    }
  }
  Insert(index, std::make_unique<TPairOfStrings>(TheKey, TheValue));
}

std::string TListOfPairOfStrings::GetValue(const std::string& TheKey) const {
  const int index = GetIndex(TheKey);
  if (index < GetCount()) {
    const TPairOfStrings* pair = ItemAt(index);
    if (pair && pair->Key == TheKey) return pair->Value;
  }
  M->Warning("TListOfPairOfStrings.getValue: parametre n'existe pas : ", TheKey);
  return "";
}

}  // namespace vorelan
