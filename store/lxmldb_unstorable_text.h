// Text in a catalogue file that an XML 1.0 reader refuses but the store
// still loads: bytes that are not UTF-8, control characters other than tab,
// line feed and carriage return, U+FFFE and U+FFFF, whether raw or written as
// character references ("&#1;"). The store never writes such text now (see
// TStringManager::FirstUnstorableByte), but files written before may hold it:
// they load, and save, as they are, and the operator is warned once, at the
// first place.
//
// The raw file is checked before the parse (which changes it in place): one
// pass over bytes that are nearly all printable ASCII. A reference counts
// only where it stands for a character (in a value, not in a comment), so
// references are looked for in the parsed values, and only when the file
// holds a character reference at all.
#pragma once

#include <cstddef>
#include <string>

#include <pugixml.hpp>

#include "platform/os/file_system.h"

namespace vorelan {

class TUnstorableTextCheck {
 public:
  // Looks at the raw file text, before the parse.
  TUnstorableTextCheck(const char* AText, size_t ASize);

  // After the parse of that text into ADoc from the file AFileName (in
  // AEncoding, as the parse found it), which it reads again through Files:
  // "" when the file holds no text XML
  // cannot hold; else where the first such text is (line and column of the
  // file) and what it is (the byte in hex, or the reference), for the
  // operator. Never the raw bytes themselves.
  std::string FirstPlace(const pugi::xml_document& ADoc, pugi::xml_encoding AEncoding,
                         const std::string& AFileName, TFileSystem& Files) const;

 private:
  // The offset of the first raw byte that cannot be stored, -1 when none.
  std::ptrdiff_t fRawOffset = -1;
  bool fHoldsReferences = false;
};

}  // namespace vorelan
