// Files and folders by name: what the start-up, the backups and the program
// entry ask of the file system beyond reading and replacing a file. Every
// Reason is the system's own ("Permission denied") unless said otherwise.
// RegularFilesIn, NameIsTaken, MakeFolderLike, LinkOrCopyFile and
// CanCreateAndRemoveFileIn go to SystemFileSystem(); a caller that holds a
// TFileSystem& asks it instead (file_system.h, whole_files.h).
#pragma once

#include <string>
#include <vector>

namespace vorelan {

// The names (without folder) of the regular files directly in AFolder: no
// link, even to a regular file, and no folder. Empty when it cannot be read.
std::vector<std::string> RegularFilesIn(const std::string& AFolder);

// Removes the file AName. False with Reason.
bool RemoveFile(const std::string& AName, std::string& Reason);

// Whether something of name AName is there, of any kind: a link, even one
// that leads nowhere, counts.
bool NameIsTaken(const std::string& AName);

// Makes the folder AFolder with the permissions of the folder AModel (0755
// when they cannot be read, those of any new folder when AModel is empty); true at once when
// AFolder is a folder already. False with Reason ("création du dossier <AFolder> : " and the
// system's).
bool MakeFolderLike(const std::string& AFolder, const std::string& AModel, std::string& Reason);

// Makes ATarget (absent) a hard link to ASource, or where the file system
// cannot (another file system, none of them), a copy with ASource's
// permissions, replaced whole or not at all. False with Reason naming the
// step that failed.
bool LinkOrCopyFile(const std::string& ASource, const std::string& ATarget, std::string& Reason);

// The system's command that gives a user the right to create and replace
// files in AFolder, for the operator ("chown -R USER AFolder" on Linux).
std::string WriteAccessExample(const std::string& AFolder);

// Creates a file of a name starting with AProbePrefix in AFolder and removes
// it, as the log and each checkpoint do. False with Reason.
bool CanCreateAndRemoveFileIn(const std::string& AFolder, const std::string& AProbePrefix,
                              std::string& Reason);

// Makes ADir the process's working directory. False with Reason.
bool ChangeWorkingDirectory(const std::string& ADir, std::string& Reason);

}  // namespace vorelan
