// One change as the write-ahead log keeps it: after-images, never the steps
// that led to them, so that replaying a change twice, or over a catalogue
// that already holds it (a checkpoint taken while changes went on), gives the
// same catalogue.
//
// - The records one key names: the children of one list under the root (an
//   element child of the root, counted among them from 0) that have that
//   element name and whose first attribute of that name holds that value
//   (the articles of one code), each as the catalogue file writes it, but
//   for an empty value, written as an empty CDATA section (see RecordXML).
//   On replay, when the change appended a record of that key, the records
//   of the key go to the end of their list, as appends did; otherwise those
//   found are rewritten in place, the first ones going when fewer are left
//   (a deletion removes the first), and any missing are appended.
// - The whole document, for a change above the records (a new list, a text
//   of the root): rare, and always right.
// - Bytes written at an offset of a file beside the catalogue (the journal
//   of changes, the history of added barcodes): written again on replay,
//   at the same place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorelan {

struct TKeyedRecords {
  uint32_t List = 0;
  std::string Name;
  std::string AttributeName;
  std::string AttributeValue;
  bool Appended = false;
  std::vector<std::string> Images;

  bool operator==(const TKeyedRecords&) const = default;
};

struct TSideWrite {
  std::string File;
  uint64_t Offset = 0;
  std::string Bytes;

  bool operator==(const TSideWrite&) const = default;
};

struct TLoggedChange {
  std::vector<TKeyedRecords> Records;
  // The whole document after the change, when it changed above the records.
  std::optional<std::string> Document;
  std::vector<TSideWrite> SideWrites;

  bool Empty() const { return Records.empty() && !Document && SideWrites.empty(); }
  bool operator==(const TLoggedChange&) const = default;
};

// A frame's payload.
std::string EncodeChange(const TLoggedChange& AChange);
// False with Reason when the payload is not one EncodeChange made.
bool DecodeChange(std::string_view APayload, TLoggedChange& AChange, std::string& Reason);

}  // namespace vorelan
