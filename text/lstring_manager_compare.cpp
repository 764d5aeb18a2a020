// Comparisons: an order that detects the kind of the two texts (used to sort
// and search the reference tables) and a similarity score between texts.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "text/lstring_manager_internal.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

template <class T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Longer texts are scored on their first bytes only: the greedy pairing costs
// (length A) x (length B) x (shorter length) steps, and the score is meant
// for short texts such as names.
constexpr size_t CONST_DISTANCE_MAX_LENGTH = 256;

// A pair of equal bytes, A in the first text and B in the second, and how
// often it crossed other links (at most 256 passes x 65536 links: fits).
struct TLink {
  int A = 0;
  int B = 0;
  int NbCross = 0;
};

// Every pair (i, j) of equal bytes of a and b, in the order i then j.
std::vector<TLink> EqualByteLinks(const std::string& a, const std::string& b) {
  std::vector<TLink> Links;
  for (int i = 0; i < static_cast<int>(a.size()); ++i) {
    for (int j = 0; j < static_cast<int>(b.size()); ++j) {
      if (a[i] == b[j]) Links.push_back(TLink{i, j, 0});
    }
  }
  return Links;
}

// Counts the links that cross one link. Two links cross when one is at or
// before the other in a text and at or after it in the other text. Counting
// the links crossing L is counting those in two quadrants around L; a table
// of prefix counts over the grid of positions answers each in constant time.
class TCrossingCounter {
 public:
  TCrossingCounter(int N, int M)
      : fN(N),
        fM(M),
        fPresent(static_cast<size_t>(N) * M),
        fPrefix(static_cast<size_t>(N + 1) * (M + 1)) {}

  void Rebuild(const std::vector<TLink>& Links) {
    std::fill(fPresent.begin(), fPresent.end(), 0);
    for (const TLink& L : Links) fPresent[static_cast<size_t>(L.A) * fM + L.B] = 1;
    for (int i = 0; i < fN; ++i) {
      for (int j = 0; j < fM; ++j) {
        At(i + 1, j + 1) =
            fPresent[static_cast<size_t>(i) * fM + j] + At(i, j + 1) + At(i + 1, j) - At(i, j);
      }
    }
  }

  // L itself is in both quadrants, once too many.
  int Crossing(const TLink& L) const {
    return Count(0, L.A + 1, L.B, fM) + Count(L.A, fN, 0, L.B + 1) - 1;
  }

 private:
  int& At(int i, int j) { return fPrefix[static_cast<size_t>(i) * (fM + 1) + j]; }
  int At(int i, int j) const { return fPrefix[static_cast<size_t>(i) * (fM + 1) + j]; }
  // Links in rows [i1, i2) and columns [j1, j2).
  int Count(int i1, int i2, int j1, int j2) const {
    return At(i2, j2) - At(i1, j2) - At(i2, j1) + At(i1, j1);
  }

  int fN;
  int fM;
  std::vector<int> fPresent;
  std::vector<int> fPrefix;
};

// Keeps only the links strictly before C in both texts or strictly after.
void KeepLinksAround(std::vector<TLink>& Links, const TLink C) {
  size_t kept = 0;
  for (const TLink& L : Links) {
    if ((L.A < C.A && L.B < C.B) || (L.A > C.A && L.B > C.B)) Links[kept++] = L;
  }
  Links.resize(kept);
}

}  // namespace

int TStringManager::CompareStringsWithTypeDetection(const std::string& St1,
                                                    const std::string& St2) const {
  if (St1 == St2) return 0;
  if (IsAInteger(St1) && IsAInteger(St2)) {
    return Sign(toolkit_internal::ParseIntegerText(St1), toolkit_internal::ParseIntegerText(St2));
  }
  if (IsAReal(St1) && IsAReal(St2)) {
    // Parsed without reporting: sorting a table must not raise message boxes.
    double v1 = 0;
    double v2 = 0;
    toolkit_internal::ParseRealText(St1, &v1);
    toolkit_internal::ParseRealText(St2, &v2);
    return Sign(v1, v2);
  }
  if (IsADate(St1) && IsADate(St2)) {
    TDateTime d1 = 0;
    TDateTime d2 = 0;
    toolkit_internal::DecodeDateText(St1, "jj/mm/aaaa", &d1);
    toolkit_internal::DecodeDateText(St2, "jj/mm/aaaa", &d2);
    return Sign(d1, d2);
  }
  using Recogniser = bool (TStringManager::*)(const std::string&) const;
  static constexpr Recogniser kNumbered[] = {
      &TStringManager::IsAAvoirNumber, &TStringManager::IsADevisNumber,
      &TStringManager::IsAFactureNumber, &TStringManager::IsAFactureFANumber,
      &TStringManager::IsAFactureScissionNumber};
  for (const Recogniser recognise : kNumbered) {
    if ((this->*recognise)(St1) && (this->*recognise)(St2)) {
      // At most seven digits after the two letters.
      return Sign(std::stoll(St1.substr(2)), std::stoll(St2.substr(2)));
    }
  }
  const int bytes = St1.compare(St2);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

int TStringManager::CompareStrWithBeginsBy(const std::string& St1, const std::string& St2) const {
  if (BeginsBy(St1, St2) || BeginsBy(St2, St1)) return 0;
  return CompareStringsWithTypeDetection(St1, St2);
}

double TStringManager::Distance(const std::string& StrA, const std::string& StrB) const {
  const std::string a = StrA.substr(0, std::min(StrA.size(), CONST_DISTANCE_MAX_LENGTH));
  const std::string b = StrB.substr(0, std::min(StrB.size(), CONST_DISTANCE_MAX_LENGTH));
  if (a.empty() && b.empty()) return 100;
  std::vector<TLink> Links = EqualByteLinks(a, b);
  TCrossingCounter crossings(static_cast<int>(a.size()), static_cast<int>(b.size()));
  int FinalLinks = 0;
  // Each pass keeps the link that crossed the fewest others so far, then
  // drops every link that crosses it.
  while (!Links.empty()) {
    crossings.Rebuild(Links);
    size_t chosen = 0;
    for (size_t k = 0; k < Links.size(); ++k) {
      // The counts are never reset: each pass adds to those of the earlier ones.
      Links[k].NbCross += crossings.Crossing(Links[k]);
      if (Links[k].NbCross < Links[chosen].NbCross) chosen = k;
    }
    KeepLinksAround(Links, Links[chosen]);
    ++FinalLinks;
  }
  return 200.0 * FinalLinks / static_cast<double>(a.size() + b.size());
}

}  // namespace vorelan
