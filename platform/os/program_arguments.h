// A program's command line and console in UTF-8, the encoding of every text
// and name the programs handle: POSIX hands the bytes as they are; Windows
// hands main() the arguments in its ANSI code page, so they are read again
// in UTF-16, and its console is told to show UTF-8 and to add no CR.
#pragma once

#include <string>
#include <vector>

namespace vorelan {

// The arguments of the command line, the program's name first, in UTF-8.
// argc and argv are main()'s, used where the system has nothing better.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// What the program prints on stdout and stderr goes out as the same bytes on
// every system (lines end in LF alone) and the console shows it as UTF-8.
void ShowUtf8OnConsole();

// Pointers to AArguments' texts, ending with a null, as main()'s argv.
std::vector<char*> ArgumentPointers(std::vector<std::string>& AArguments);

}  // namespace vorelan
