// Requests sent in parts ("partiel;i;P;Id;piece", the later parts without
// the Id field's repetition): one assembly per sender (address and port), a
// slot per announced part, joined once every slot is filled. What the
// assemblies may hold is bounded in count and bytes; past a bound, those
// that have waited longest for a part go. It reports nothing itself: a bad
// part number or count comes back to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorelan {

// The most parts one request may announce; real requests use a handful.
inline constexpr int CONST_MAX_REQUEST_PARTS = 1000;

class TRequestAssembly {
 public:
  enum class TFault {
    None,
    BadCount,   // the 3rd field is no count of 1 to CONST_MAX_REQUEST_PARTS
    BadNumber,  // the 2nd field is no part number of this assembly
  };
  struct TAdded {
    // The request is whole: Joined holds it, and the assembly is gone.
    bool Complete = false;
    std::string Joined;
    TFault Fault = TFault::None;
    // For a fault: the field's text, and the highest value it could have.
    std::string Value;
    long long RangeEnd = 0;
  };

  // Takes one part datagram of SenderKey's request. A bad count changes
  // nothing; a bad number changes no slot.
  TAdded Add(const std::string& Datagram, const std::string& SenderKey);
  // Forgets SenderKey's assembly (a whole request came from it).
  void Drop(const std::string& SenderKey);

  // At least one assembly is always allowed.
  void SetLimits(size_t MaxAssemblies, size_t MaxBytes);
  size_t Count() const { return fAssemblies.size(); }
  // What the assemblies hold: their keys, slots and pieces.
  size_t Bytes() const { return fBytes; }

 private:
  struct TAssembly {
    std::vector<std::string> Slots;  // "" until received
    int Filled = 0;
    size_t Bytes = 0;  // what this assembly accounts for in fBytes
    uint64_t LastUse = 0;
  };

  // The sender's assembly in progress, or a new one of SlotCount empty
  // slots (the longest waiting ones go first when there are too many).
  TAssembly& AssemblyOf(const std::string& SenderKey, size_t SlotCount);
  void Fill(TAssembly& Assembly, size_t Slot, std::string Piece);
  void DropOldestExcept(const std::string& SenderKey);
  void EnforceBytes(const std::string& SenderKey);

  // One per sender ("address:port").
  std::unordered_map<std::string, TAssembly> fAssemblies;
  size_t fBytes = 0;
  size_t fMaxAssemblies = 256;
  size_t fMaxBytes = 64u << 20;
  uint64_t fUseClock = 0;
};

}  // namespace vorelan
