// What the programs ask of the file system seam in one call: a whole file
// read or replaced, its lines, a backup linked or copied, a folder's write
// probe. Each takes the seam, so that a test's faulty one reaches them too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file_system.h"

namespace vorelan {

// The whole content of the file Name, byte for byte. False with Reason.
bool ReadWholeFile(TFileSystem& Files, const std::string& Name, std::string& Bytes,
                   std::string& Reason);
// The lines of the text file Name, ended by CR LF, LF or a lone CR; a last
// line without its end counts too. False when it cannot be read, Lines then
// empty.
bool LoadTextLines(TFileSystem& Files, const std::string& Name, std::vector<std::string>& Lines);

// Replaces Name with Text whole or not at all (see TFileReplacement). False
// with Reason, the old file kept.
bool ReplaceFileWith(TFileSystem& Files, const std::string& Name, std::string_view Text,
                     std::string& Reason, const TTemporaryPermissions& Permissions = {});
// Makes Target (absent) a hard link to Source, or where the file system
// cannot (another file system, none of them), a copy with Source's
// permissions, replaced whole or not at all. False with Reason naming the
// step that failed.
bool LinkOrCopyFile(TFileSystem& Files, const std::string& Source, const std::string& Target,
                    std::string& Reason);
// The system's own words at the end of a seam's Reason, after the door's
// ("ouverture de X : Permission denied" gives "Permission denied"), for a
// message that names the file its own way.
std::string SystemWordsOf(const std::string& Reason);

// Creates a file of a name starting with ProbePrefix in Folder and removes
// it, as the log and each checkpoint do. False with Reason, the system's
// own ("Permission denied").
bool CanCreateAndRemoveFileIn(TFileSystem& Files, const std::string& Folder,
                              const std::string& ProbePrefix, std::string& Reason);

}  // namespace vorelan
