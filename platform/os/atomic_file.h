// Replacing a file whole or not at all, in one call: the new bytes go to a
// temporary file beside it ("<name>.XXXXXX"), which is synced to the disk and
// renamed over the old one, then the folder itself is synced so the rename
// survives a power cut (platform/os/file_replacement.h does each step). A
// crash at any moment leaves either the old file or the new one, never a cut
// one; at worst a temporary file stays behind.
#pragma once

#include <string>
#include <string_view>

namespace vorelan {

// Whether Name is the name a replacement gives a temporary file for the
// file named TargetName (both without folder): TargetName, ".", then six
// letters or digits chosen at random. A crash during a replacement leaves
// such a file.
bool IsTemporaryNameFor(std::string_view Name, std::string_view TargetName);

// Replaces AFileName with AText. False with Reason, the old file kept.
bool ReplaceFileWith(const std::string& AFileName, std::string_view AText, std::string& Reason);
// Replaces ATarget with a copy of ASource. False with Reason, the old file
// kept.
bool ReplaceFileWithCopy(const std::string& ASource, const std::string& ATarget,
                         std::string& Reason);

}  // namespace vorelan
