// What the end-to-end tests read back of the catalogue the server keeps: an
// article as the file holds it, the designation an INFOARTICLE reply gives,
// the update that sets one, and the frames of the write-ahead log beside
// the file (read by their documented layout, not by the server's code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorelan::e2e {

// An article update as the tills send it: code, designation, purchase and
// sale prices, coefficient, weight and the last field, empty.
inline std::string UpdateMessage(const std::string& Code, const std::string& Designation) {
  return Code + ";" + Designation + ";1.5;3;2;;";
}

// The designation field of an INFOARTICLE reply.
inline std::string DesignationIn(const std::string& Info) {
  const size_t first = Info.find(';');
  if (first == std::string::npos) return "";
  const size_t second = Info.find(';', first + 1);
  return Info.substr(first + 1, second == std::string::npos ? second : second - first - 1);
}

// Text as the catalogue file holds it: its entities in place of "&", "<"
// and ">".
inline std::string XmlText(const std::string& Text) {
  std::string out;
  for (const char c : Text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// The saved form of one article, from its start tag to its end tag; "" when
// the catalogue holds none with that code.
inline std::string ArticleIn(const std::string& Catalogue, const std::string& Code) {
  const size_t start = Catalogue.find("<article code=\"" + Code + "\">");
  if (start == std::string::npos) return "";
  const size_t end = Catalogue.find("</article>", start);
  return Catalogue.substr(start, end == std::string::npos ? end : end - start);
}

// How many times What is in Text (a message said once, or more).
inline size_t Occurrences(const std::string& Text, const std::string& What) {
  size_t count = 0;
  for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++count;
  return count;
}

// The log's file: a run of frames, each a 16-byte head (the payload's
// length, little-endian, a checksum and a sequence number) and its payload;
// the first one is the header, whose payload names the format. Zeros may
// follow the frames: room made ahead of them.
inline constexpr size_t kFrameHeadSize = 16;
inline constexpr const char* kLogMagic = "Vorelan catalogue log 1";

// Where each frame of the log's bytes starts, the header's (0) first, as
// far as the lengths lead and until the zeros of the room; the end of the
// last one is End. Checksums are not checked: the server's start does.
struct TLogFrames {
  std::vector<size_t> Starts;
  size_t End = 0;
};

inline TLogFrames FramesOf(const std::string& Log) {
  TLogFrames frames;
  size_t at = 0;
  while (at + kFrameHeadSize <= Log.size() &&
         Log.find_first_not_of('\0', at) < at + kFrameHeadSize) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(Log[i])); };
    const size_t length = byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
    if (length > Log.size() - at - kFrameHeadSize) break;
    frames.Starts.push_back(at);
    at += kFrameHeadSize + length;
  }
  frames.End = at;
  return frames;
}

// Whether the log holds its header and no change: the whole file is the
// header frame, and the zeros of the room after it.
inline bool HoldsOnlyItsHeader(const std::string& Log) {
  const TLogFrames frames = FramesOf(Log);
  return frames.Starts.size() == 1 &&
         Log.compare(kFrameHeadSize, frames.End - kFrameHeadSize, kLogMagic) == 0 &&
         Log.find_first_not_of('\0', frames.End) == std::string::npos;
}

}  // namespace vorelan::e2e
