// The settings reader: a small parser for sectioned "key = value" files,
// loaded once at construction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ltypes_unit.h"
#include "platform/os/file_system.h"

namespace vorelan {

// One "[name]" block of the file and its keys.
class TIniSection {
 public:
  explicit TIniSection(std::string ASection) : Section(std::move(ASection)) {}
  std::string Section;
  TListOfPairOfStrings KeyList{"KeyList"};
  // The keys written with nothing after their "=": they hold no value, but
  // a setting written empty is not the same as one left out.
  std::vector<std::string> KeysWithoutValue;
};

class TIniManager {
 public:
  // Loads and parses AFileName at once, read through Files. A missing or
  // empty file is reported and leaves the reader empty.
  explicit TIniManager(const std::string& AFileName, TFileSystem& Files = SystemFileSystem());

  // The value of TheKey in TheSection; "" when either is absent (a missing
  // key in a found section also gives a warning).
  std::string Get(const std::string& TheSection, const std::string& TheKey) const;
  // The value as a 32-bit integer; 0 and an error when it is not one.
  int32_t GetInt(const std::string& TheSection, const std::string& TheKey) const;
  // The value of an optional setting: nothing, and no warning, when the
  // section or the key is absent.
  std::optional<std::string> Find(const std::string& TheSection, const std::string& TheKey) const;
  // Whether TheKey is written in TheSection with nothing after its "=".
  bool HasKeyWithoutValue(const std::string& TheSection, const std::string& TheKey) const;
  // Every key written in TheSection, with or without a value, in byte
  // order; empty when the section is absent.
  std::vector<std::string> Keys(const std::string& TheSection) const;

  // The stored sections, in lookup order (for inspection).
  const TMyList<TIniSection>& Sections() const { return fSectionList; }

 private:
  void LoadFromFile(const std::string& AFileName, TFileSystem& Files);
  void AnalyseStrings();
  void StoreSection(std::unique_ptr<TIniSection> ASection);
  // The section lookups find for TheSection; nullptr when there is none.
  const TIniSection* FindSection(const std::string& TheSection) const;

  std::vector<std::string> fLines;
  TMyList<TIniSection> fSectionList{"fSectionList"};
};

}  // namespace vorelan
