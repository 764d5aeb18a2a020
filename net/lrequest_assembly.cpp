/*
 * Puts the numbered parts of a request back together, one assembly per sender key. Add checks the
 * announced count, finds or makes the assembly, stores the piece in its slot, then either hands
 * back the joined text or trims memory. fBytes is the sum of the assemblies' own Bytes, so a
 * change to one must be made to the other.
 */
#include "net/lrequest_assembly.h"

#include <charconv>
#include <utility>

#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// A part number is a toolkit integer ("0", or an optional "-" then a digit 1
// to 9 and more digits, 18 characters at most, so it always fits in 64 bits).
bool ParsePartNumber(const std::string& St, long long& value) {
  if (!SM->IsAInteger(St)) return false;
  std::from_chars(St.data(), St.data() + St.size(), value);
  return true;
}

}  // namespace

void TRequestAssembly::SetLimits(size_t MaxAssemblies, size_t MaxBytes) {
  // With 0, the loop in AssemblyOf would never end, since even an empty map has size() >= 0.
  fMaxAssemblies = MaxAssemblies > 0 ? MaxAssemblies : 1;
  fMaxBytes = MaxBytes;
}

TRequestAssembly::TAdded TRequestAssembly::Add(const std::string& Datagram,
                                               const std::string& SenderKey) {
  const std::string partNumber = SM->GetField(Datagram, 2, ';');
  const std::string partCount = SM->GetField(Datagram, 3, ';');
  TAdded added;

  // The announced count sizes the assembly: check it before anything changes.
  long long count = 0;
  if (!ParsePartNumber(partCount, count) || count < 1 || count > CONST_MAX_REQUEST_PARTS) {
    added.Fault = TFault::BadCount;
    added.Value = partCount;
    added.RangeEnd = CONST_MAX_REQUEST_PARTS;
    return added;
  }

  // Part 1 begins a new request: whatever the sender had gathered before it goes, parts that
  // overtook it included.
  if (partNumber == "1") Drop(SenderKey);
  // An assembly in progress keeps its own slot count, and count sizes only a new one; k is
  // therefore checked against the slots.
  TAssembly& assembly = AssemblyOf(SenderKey, static_cast<size_t>(count));
  assembly.LastUse = ++fUseClock;
  const long long slotCount = static_cast<long long>(assembly.Slots.size());

  long long k = 0;
  if (!ParsePartNumber(partNumber, k) || k < 1 || k > slotCount) {
    added.Fault = TFault::BadNumber;
    added.Value = partNumber;
    added.RangeEnd = slotCount - 1;
    EnforceBytes(SenderKey);
    return added;
  }

  // Part 1 keeps the Id: "partiel;1;2;A;xy" gives "A;xy" and "partiel;2;2;A;z" gives "z", joined
  // as "A;xyz".
  Fill(assembly, static_cast<size_t>(k - 1),
       SM->AfterFields(Datagram, partNumber == "1" ? 3 : 4, ';'));
  // Tested before EnforceBytes, so a request completed by this piece is returned even when it
  // takes fBytes past the bound.
  if (assembly.Filled == slotCount) {
    added.Complete = true;
    added.Joined.reserve(assembly.Bytes);
    for (const std::string& s : assembly.Slots) added.Joined += s;
    Drop(SenderKey);
    return added;
  }
  EnforceBytes(SenderKey);
  return added;
}

// A repeated part replaces the earlier piece without being counted twice, and an empty piece
// leaves its slot unfilled.
void TRequestAssembly::Fill(TAssembly& Assembly, size_t Slot, std::string Piece) {
  std::string& slot = Assembly.Slots[Slot];
  if (!slot.empty()) --Assembly.Filled;
  Assembly.Bytes -= slot.size();
  fBytes -= slot.size();
  slot = std::move(Piece);
  Assembly.Bytes += slot.size();
  fBytes += slot.size();
  if (!slot.empty()) ++Assembly.Filled;
}

TRequestAssembly::TAssembly& TRequestAssembly::AssemblyOf(const std::string& SenderKey,
                                                          size_t SlotCount) {
  auto it = fAssemblies.find(SenderKey);
  if (it != fAssemblies.end()) return it->second;
  while (fAssemblies.size() >= fMaxAssemblies) DropOldestExcept(SenderKey);
  TAssembly assembly;
  assembly.Slots.resize(SlotCount);
  // Empty slots are charged from the start, so announcing many parts costs room before their
  // pieces come.
  assembly.Bytes = SenderKey.size() + assembly.Slots.size() * sizeof(std::string);
  fBytes += assembly.Bytes;
  return fAssemblies.emplace(SenderKey, std::move(assembly)).first->second;
}

void TRequestAssembly::EnforceBytes(const std::string& SenderKey) {
  // Over the memory bound: the others that have waited longest go first;
  // a single assembly too big on its own goes too.
  while (fBytes > fMaxBytes && fAssemblies.size() > 1) DropOldestExcept(SenderKey);
  if (fBytes > fMaxBytes) Drop(SenderKey);
}

void TRequestAssembly::Drop(const std::string& SenderKey) {
  const auto it = fAssemblies.find(SenderKey);
  if (it == fAssemblies.end()) return;
  fBytes -= it->second.Bytes;
  fAssemblies.erase(it);
}

// Scans for the lowest LastUse. It drops nothing when SenderKey's assembly is the only one, so a
// loop around it needs another to be present.
void TRequestAssembly::DropOldestExcept(const std::string& SenderKey) {
  auto oldest = fAssemblies.end();
  for (auto it = fAssemblies.begin(); it != fAssemblies.end(); ++it) {
    if (it->first == SenderKey) continue;
    if (oldest == fAssemblies.end() || it->second.LastUse < oldest->second.LastUse) oldest = it;
  }
  if (oldest == fAssemblies.end()) return;
  fBytes -= oldest->second.Bytes;
  fAssemblies.erase(oldest);
}

}  // namespace vorelan
