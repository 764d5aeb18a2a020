// A catalogue generator for tests and benchmarks: a fixed seed gives the same
// catalogue every time, in the exact layout the store saves (so loading and
// saving a generated file must give back the same bytes).
//
// Articles look like a pharmacy's: codes that are valid CIP13 numbers,
// designations in capitals, prices with two decimals and ",", barcodes joined
// by "-" ("-" alone when there is none), a stats block, and a cip13 leaf.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorelan::testing {

inline constexpr uint32_t CONST_CATALOGUE_SEED = 20240611;

// The EAN-13 check digit of the first twelve digits of a code.
char Ean13CheckDigit(const std::string& TwelveDigits);

// Small catalogues written by hand, on one line: one article with its code
// attribute and code leaf followed by Inner, and a catalogue of such
// articles.
std::string ArticleText(const std::string& Code, const std::string& Inner);
std::string CatalogueText(const std::vector<std::string>& Articles);

class TCatalogueGenerator {
 public:
  explicit TCatalogueGenerator(uint32_t Seed = CONST_CATALOGUE_SEED) : fSeed(Seed) {}

  // The whole catalogue text (for small catalogues).
  std::string Text(int ArticleCount) const;
  // Writes the catalogue to FileName without holding it in memory; false
  // when the file cannot be written.
  bool WriteFile(const std::string& FileName, int ArticleCount) const;
  // The article codes of a catalogue of ArticleCount articles, in order.
  std::vector<std::string> Codes(int ArticleCount) const;

 private:
  uint32_t fSeed;
};

}  // namespace vorelan::testing
