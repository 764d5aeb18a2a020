// The write-ahead log's changes as bytes: a kind byte per entry, integers
// little-endian, texts as a u32 length and their bytes.
#include "store/log_change.h"

namespace vorelan {

namespace {

// Turns a TLoggedChange into the payload of one log frame and back. EncodeChange lays the entries
// out through TWriter by rising kind: keyed records, the document if there is one, then side
// writes. DecodeChange walks the same bytes through TReader, takes each field in the order it was
// written, and gives up at the first entry that does not fit. The kind values are thus both bytes
// in the log and the rank of the entries: renumbering them would make existing logs unreadable.
enum TEntryKind : unsigned char { kKeyedRecords = 1, kDocument = 2, kSideWrite = 3 };

class TWriter {
 public:
  void Byte(unsigned char Value) { fOut.push_back(static_cast<char>(Value)); }
  void U32(uint32_t Value) { Le(Value, 4); }
  void U64(uint64_t Value) { Le(Value, 8); }
  void Text(std::string_view Value) {
    U32(static_cast<uint32_t>(Value.size()));
    fOut += Value;
  }
  std::string Take() { return std::move(fOut); }

 private:
  // Shifts, not a memory copy, so the bytes do not depend on the machine: 0x0102 in 4 bytes gives
  // 02 01 00 00.
  void Le(uint64_t Value, int Size) {
    for (int i = 0; i < Size; ++i) fOut.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
  }
  std::string fOut;
};

// Reads what TWriter wrote; every read past the end fails the whole decode.
class TReader {
 public:
  explicit TReader(std::string_view Bytes) : fIn(Bytes) {}
  bool AtEnd() const { return fAt == fIn.size(); }
  bool Byte(unsigned char& Value) {
    if (fIn.size() - fAt < 1) return false;
    Value = static_cast<unsigned char>(fIn[fAt++]);
    return true;
  }
  bool U32(uint32_t& Value) {
    uint64_t v = 0;
    if (!Le(v, 4)) return false;
    Value = static_cast<uint32_t>(v);
    return true;
  }
  bool U64(uint64_t& Value) { return Le(Value, 8); }
  bool Text(std::string& Value) {
    uint32_t size = 0;
    // The length is checked against what remains before anything is copied, so a wrong one cannot
    // ask for a huge text.
    if (!U32(size) || fIn.size() - fAt < size) return false;
    Value.assign(fIn.substr(fAt, size));
    fAt += size;
    return true;
  }

 private:
  bool Le(uint64_t& Value, int Size) {
    if (fIn.size() - fAt < static_cast<size_t>(Size)) return false;
    Value = 0;
    for (int i = Size - 1; i >= 0; --i) {
      Value = (Value << 8) | static_cast<unsigned char>(fIn[fAt + static_cast<size_t>(i)]);
    }
    fAt += static_cast<size_t>(Size);
    return true;
  }
  std::string_view fIn;
  // Stays at or below fIn.size(), since a read checks what remains before advancing; the unsigned
  // subtractions above rely on it.
  size_t fAt = 0;
};

bool ReadKeyedRecords(TReader& In, TKeyedRecords& Records) {
  unsigned char appended = 0;
  uint32_t count = 0;
  if (!In.U32(Records.List) || !In.Text(Records.Name) || !In.Text(Records.AttributeName) ||
      !In.Text(Records.AttributeValue) || !In.Byte(appended) || appended > 1 || !In.U32(count)) {
    return false;
  }
  Records.Appended = appended == 1;
  // Nothing is reserved from count, which is unproven: one too large fails at the first missing
  // image.
  for (uint32_t i = 0; i < count; ++i) {
    std::string image;
    if (!In.Text(image)) return false;
    Records.Images.push_back(std::move(image));
  }
  return true;
}

}  // namespace

std::string EncodeChange(const TLoggedChange& AChange) {
  TWriter out;
  for (const TKeyedRecords& records : AChange.Records) {
    out.Byte(kKeyedRecords);
    out.U32(records.List);
    out.Text(records.Name);
    out.Text(records.AttributeName);
    out.Text(records.AttributeValue);
    out.Byte(records.Appended ? 1 : 0);
    out.U32(static_cast<uint32_t>(records.Images.size()));
    for (const std::string& image : records.Images) out.Text(image);
  }
  // Tests presence, not length: an empty document still gets its entry.
  if (AChange.Document) {
    out.Byte(kDocument);
    out.Text(*AChange.Document);
  }
  for (const TSideWrite& write : AChange.SideWrites) {
    out.Byte(kSideWrite);
    out.Text(write.File);
    out.U64(write.Offset);
    out.Text(write.Bytes);
  }
  return out.Take();
}

bool DecodeChange(std::string_view APayload, TLoggedChange& AChange, std::string& Reason) {
  AChange = {};
  TReader in(APayload);
  // The entries come in the order EncodeChange writes them.
  unsigned char last = kKeyedRecords;
  while (!in.AtEnd()) {
    unsigned char kind = 0;
    // Kinds may repeat but not go back: 1, 1, 3 passes, 3 then 1 fails, and so does 0.
    bool read = in.Byte(kind) && kind >= last;
    last = kind;
    if (read && kind == kKeyedRecords) {
      TKeyedRecords records;
      read = ReadKeyedRecords(in, records);
      AChange.Records.push_back(std::move(records));
    } else if (read && kind == kDocument && !AChange.Document) {
      std::string document;
      read = in.Text(document);
      AChange.Document = std::move(document);
    } else if (read && kind == kSideWrite) {
      TSideWrite write;
      read = in.Text(write.File) && in.U64(write.Offset) && in.Text(write.Bytes);
      AChange.SideWrites.push_back(std::move(write));
    } else {
      // Reached by an unknown kind, one out of order, or a second document.
      read = false;
    }
    // AChange may by now hold a half-read entry: its content counts only when the answer is true.
    if (!read) {
      Reason = "changement illisible";
      return false;
    }
  }
  return true;
}

}  // namespace vorelan
