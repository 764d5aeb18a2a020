// The write-ahead log's file format: a run of frames, each one change (or the
// file's header), checksummed and numbered, so that a start can tell a log
// whose end was cut by a crash (its last frame torn: never acknowledged,
// dropped) from a log damaged in the middle (acknowledged changes would be
// lost: the start stops and says where).
//
// A frame, all integers little-endian:
//
//   u32 length     bytes of the payload
//   u32 checksum   CRC-32 (zlib's) of the sequence and the payload
//   u64 sequence   the header's: the log's base; then base + 1, base + 2, ...
//   payload
//
// The first frame is the header: its payload is CONST_LOG_MAGIC and its
// sequence the base, the last change the catalogue file was known to hold
// when the log was started; each later frame holds one change, numbered from
// base + 1 without gaps. Zeros may follow the last frame: the room a log is
// given ahead of its frames, so that appending one changes only its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorelan {

inline constexpr std::string_view CONST_LOG_MAGIC = "Vorelan catalogue log 1";
inline constexpr size_t CONST_FRAME_HEADER_SIZE = 16;

// One frame's bytes.
std::string EncodeFrame(uint64_t Sequence, std::string_view Payload);
// The header frame of a log whose base is Base.
std::string EncodeLogHeader(uint64_t Base);

// One frame as found in a log's bytes: its payload views those bytes.
struct TFrameView {
  uint64_t Sequence = 0;
  uint64_t Offset = 0;  // where the frame starts in the log
  uint64_t Length = 0;  // the whole frame's bytes
  std::string_view Payload;
};

// The frame that starts at At in Bytes, when it is whole and its checksum
// holds.
bool ReadFrameAt(std::string_view Bytes, uint64_t At, TFrameView& Frame);

// What a log's bytes hold.
struct TLogScan {
  enum class TOutcome {
    Whole,     // every byte belongs to a good frame, or is room after them
    TornTail,  // the frames end in bytes that hold no good frame: a write cut short
    Damaged,   // a bad frame (at BadOffset) is followed by a good one
    NotALog,   // no header: another file, or one cut before its header
  };
  TOutcome Outcome = TOutcome::Whole;
  uint64_t Base = 0;
  // The change frames, in order (the header is not among them).
  std::vector<TFrameView> Frames;
  // Where the good frames end: what a torn tail is cut back to.
  uint64_t GoodEnd = 0;
  // The first byte that belongs to no good frame (TornTail, Damaged).
  uint64_t BadOffset = 0;
  // What is wrong there, for a message.
  std::string What;
};

// Reads Bytes, the whole log, without copying them. Frames are taken as long
// as they are good; after the first bad one, the rest is searched for any
// good frame that could follow, which tells a damaged log from a torn one.
TLogScan ScanLog(std::string_view Bytes);

}  // namespace vorelan
