// Whether stderr is connected to the system journal, which then reads a
// "<N>" at the start of each line as the line's priority.
#pragma once

namespace vorelan {

// True when JOURNAL_STREAM names the device and inode ("dev:ino") of the
// file stderr is open on. A service manager sets it for the service it starts
// with its output in the journal; a program that inherits the variable but
// writes stderr elsewhere (a redirection, a pipe) is not in the journal.
bool StderrIsJournalStream();

}  // namespace vorelan
