// The write-ahead log's frames.
#include "store/log_frames.h"

#include <zlib.h>

namespace vorelan {

namespace {

void PutU32(std::string& Out, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
}

void PutU64(std::string& Out, uint64_t Value) {
  for (int i = 0; i < 8; ++i) Out.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
}

uint64_t GetLE(std::string_view Bytes, size_t At, int Size) {
  uint64_t value = 0;
  for (int i = Size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(Bytes[At + static_cast<size_t>(i)]);
  }
  return value;
}

// zlib takes lengths as unsigned int: a long payload goes in pieces.
uLong CrcOver(uLong Crc, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const size_t n = Bytes.size() < (1u << 30) ? Bytes.size() : (1u << 30);
    Crc = crc32(Crc, reinterpret_cast<const Bytef*>(Bytes.data()), static_cast<uInt>(n));
    Bytes.remove_prefix(n);
  }
  return Crc;
}

// The checksum covers the sequence and the payload: a frame moved or copied
// to another place of the numbering does not pass.
uint32_t FrameCrc(std::string_view SequenceBytes, std::string_view Payload) {
  return static_cast<uint32_t>(CrcOver(CrcOver(crc32(0L, Z_NULL, 0), SequenceBytes), Payload));
}

}  // namespace

bool ReadFrameAt(std::string_view Bytes, uint64_t At, TFrameView& Frame) {
  if (Bytes.size() - At < CONST_FRAME_HEADER_SIZE) return false;
  const size_t at = static_cast<size_t>(At);
  const uint64_t length = GetLE(Bytes, at, 4);
  if (length > Bytes.size() - at - CONST_FRAME_HEADER_SIZE) return false;
  const uint32_t crc = static_cast<uint32_t>(GetLE(Bytes, at + 4, 4));
  const std::string_view payload = Bytes.substr(at + CONST_FRAME_HEADER_SIZE, length);
  if (FrameCrc(Bytes.substr(at + 8, 8), payload) != crc) return false;
  Frame.Sequence = GetLE(Bytes, at + 8, 8);
  Frame.Offset = At;
  Frame.Length = CONST_FRAME_HEADER_SIZE + length;
  Frame.Payload = payload;
  return true;
}

namespace {

// Whether a good frame that could come after the frame numbered Last starts
// anywhere from From on. A candidate is looked at only when its numbering
// fits: random bytes seldom get as far as the checksum.
bool AnyGoodFrameAfter(std::string_view Bytes, uint64_t From, uint64_t Last) {
  for (uint64_t at = From; Bytes.size() - at >= CONST_FRAME_HEADER_SIZE; ++at) {
    const uint64_t sequence = GetLE(Bytes, static_cast<size_t>(at) + 8, 8);
    const uint64_t most = Last + (Bytes.size() - at) / CONST_FRAME_HEADER_SIZE + 1;
    if (sequence <= Last || sequence > most) continue;
    TFrameView frame;
    if (ReadFrameAt(Bytes, at, frame)) return true;
  }
  return false;
}

}  // namespace

std::string EncodeFrame(uint64_t Sequence, std::string_view Payload) {
  std::string frame;
  frame.reserve(CONST_FRAME_HEADER_SIZE + Payload.size());
  std::string sequence;
  PutU64(sequence, Sequence);
  PutU32(frame, static_cast<uint32_t>(Payload.size()));
  PutU32(frame, FrameCrc(sequence, Payload));
  frame += sequence;
  frame += Payload;
  return frame;
}

std::string EncodeLogHeader(uint64_t Base) { return EncodeFrame(Base, CONST_LOG_MAGIC); }

TLogScan ScanLog(std::string_view Bytes) {
  TLogScan scan;
  TFrameView header;
  if (!ReadFrameAt(Bytes, 0, header) || header.Payload != CONST_LOG_MAGIC) {
    scan.Outcome = TLogScan::TOutcome::NotALog;
    scan.What = "en-tête de journal absent ou illisible";
    return scan;
  }
  scan.Base = header.Sequence;
  uint64_t at = header.Length;
  uint64_t last = header.Sequence;
  bool misnumbered = false;
  while (at < Bytes.size()) {
    TFrameView frame;
    if (!ReadFrameAt(Bytes, at, frame)) {
      scan.What = "enregistrement incomplet ou somme de contrôle fausse";
      break;
    }
    if (frame.Sequence != last + 1) {
      scan.What = "numéro d'enregistrement " + std::to_string(frame.Sequence) + " au lieu de " +
                  std::to_string(last + 1);
      misnumbered = true;
      break;
    }
    scan.Frames.push_back(frame);
    last = frame.Sequence;
    at += frame.Length;
  }
  scan.GoodEnd = at;
  // A log is made longer than its frames ahead of them, with zeros: what
  // follows the last frame then is room, not a frame cut short.
  const std::string_view rest = Bytes.substr(static_cast<size_t>(at));
  if (!misnumbered && rest.find_first_not_of('\0') == std::string_view::npos) return scan;
  scan.BadOffset = at;
  // A frame that passes its checksum is never a write cut short: whatever
  // stands before it was written whole once, and is now lost.
  // A good frame out of its place says frames are missing.
  scan.Outcome = misnumbered || AnyGoodFrameAfter(Bytes, at + 1, last)
                     ? TLogScan::TOutcome::Damaged
                     : TLogScan::TOutcome::TornTail;
  return scan;
}

}  // namespace vorelan
