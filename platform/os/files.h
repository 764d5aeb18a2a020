// Files and folders by name, beyond what the file system seam carries: the
// operator's example of a write access and the working directory. Every
// Reason is the system's own ("Permission denied"). What the programs read,
// write, list, link or remove goes through a TFileSystem (file_system.h,
// whole_files.h).
#pragma once

#include <string>

namespace vorelan {

// The system's command that gives a user the right to create and replace
// files in AFolder, for the operator ("chown -R USER AFolder" on Linux).
std::string WriteAccessExample(const std::string& AFolder);

// Makes ADir the process's working directory. False with Reason.
bool ChangeWorkingDirectory(const std::string& ADir, std::string& Reason);

}  // namespace vorelan
