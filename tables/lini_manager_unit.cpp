#include "tables/lini_manager_unit.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/lutils_unit.h"
#include "platform/os/whole_files.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// Section names are matched loosely: lower case, and every control character
// and space stripped from both ends.
std::string LooseName(const std::string& St) {
  size_t first = 0;
  size_t last = St.size();
  while (first < last && static_cast<unsigned char>(St[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(St[last - 1]) <= ' ') --last;
  std::string name = St.substr(first, last - first);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// A toolkit integer ("0", or an optional "-" then a digit 1 to 9 and more
// digits, 18 characters at most) within 32 bits: a longer value is not a
// usable setting.
bool ParseInt32(const std::string& St, int32_t& value) {
  if (!SM->IsAInteger(St)) return false;
  long long signedValue = 0;  // at most 18 characters: no overflow
  std::from_chars(St.data(), St.data() + St.size(), signedValue);
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

}  // namespace

TIniManager::TIniManager(const std::string& AFileName, TFileSystem& Files) {
  LoadFromFile(AFileName, Files);
  AnalyseStrings();
}

void TIniManager::LoadFromFile(const std::string& AFileName, TFileSystem& Files) {
  // Only a regular file is read: a directory or a pipe is as good as missing.
  TFileIdentity identity;
  if (!Files.IdentityOf(AFileName, identity) || !identity.Regular) {
    M->Error("Ini_Manager_Unit:LoadFromFile:Bad filename : ", AFileName);
    return;
  }
  if (!LoadTextLines(Files, AFileName, fLines)) {
    M->Error("Ini_Manager_Unit:LoadFromFile:Bad filename : ", AFileName);
    return;
  }
  if (fLines.empty()) M->Error("Ini_Manager_Unit:LoadFromFile:Fichier ini vide");
}

void TIniManager::StoreSection(std::unique_ptr<TIniSection> ASection) {
  if (!ASection || ASection->Section.empty()) return;
  // Before the first name not less than its own: a later duplicate comes
  // first, and it is the one lookups find.
  int index = 0;
  while (index < fSectionList.GetCount() &&
         fSectionList.GetItem(index)->Section < ASection->Section) {
    ++index;
  }
  fSectionList.Insert(index, std::move(ASection));
}

void TIniManager::AnalyseStrings() {
  std::unique_ptr<TIniSection> current;
  for (const std::string& line : fLines) {
    const std::string type = SM->IniLineGetType(line);
    if (type == "section") {
      StoreSection(std::move(current));
      current = std::make_unique<TIniSection>(TrimSpaces(SM->IniLineGetSection(line)));
    } else if (type == "keyvalue" && current) {
      const std::string key = TrimSpaces(SM->IniLineGetKey(line));
      const std::string value = TrimSpaces(SM->IniLineGetValue(line));
      if (!key.empty() && !value.empty()) current->KeyList.AddKeyValue(key, value);
      if (!key.empty() && value.empty()) current->KeysWithoutValue.push_back(key);
    }
  }
  StoreSection(std::move(current));
  fLines.clear();
}

const TIniSection* TIniManager::FindSection(const std::string& TheSection) const {
  // The first stored name not less than the requested one, compared loosely.
  int index = 0;
  while (index < fSectionList.GetCount() && fSectionList.GetItem(index)->Section < TheSection) {
    ++index;
  }
  if (index >= fSectionList.GetCount()) return nullptr;
  const TIniSection* section = fSectionList.GetItem(index);
  if (LooseName(section->Section) != LooseName(TheSection)) return nullptr;
  return section;
}

std::string TIniManager::Get(const std::string& TheSection, const std::string& TheKey) const {
  const TIniSection* section = FindSection(TheSection);
  return section ? section->KeyList.GetValue(TheKey) : "";
}

std::optional<std::string> TIniManager::Find(const std::string& TheSection,
                                             const std::string& TheKey) const {
  const TIniSection* section = FindSection(TheSection);
  if (!section) return std::nullopt;
  const int index = section->KeyList.GetIndex(TheKey);
  if (index >= section->KeyList.GetCount()) return std::nullopt;
  const TPairOfStrings* pair = section->KeyList.GetItem(index);
  if (!pair || pair->Key != TheKey) return std::nullopt;
  return pair->Value;
}

bool TIniManager::HasKeyWithoutValue(const std::string& TheSection,
                                     const std::string& TheKey) const {
  const TIniSection* section = FindSection(TheSection);
  if (!section) return false;
  const std::vector<std::string>& keys = section->KeysWithoutValue;
  return std::find(keys.begin(), keys.end(), TheKey) != keys.end();
}

std::vector<std::string> TIniManager::Keys(const std::string& TheSection) const {
  const TIniSection* section = FindSection(TheSection);
  if (!section) return {};
  std::vector<std::string> keys = section->KeysWithoutValue;
  for (int i = 0; i < section->KeyList.GetCount(); ++i) {
    keys.push_back(section->KeyList.GetItem(i)->Key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

int32_t TIniManager::GetInt(const std::string& TheSection, const std::string& TheKey) const {
  int32_t value = 0;
  if (ParseInt32(Get(TheSection, TheKey), value)) return value;
  M->Error("Ini_Manager_Unit:TIniManager:GetInt:Can't Find ", TheSection + " " + TheKey);
  return 0;
}

}  // namespace vorelan
