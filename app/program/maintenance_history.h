// `vorelan-server --maintenance as-of|journal-check|undo`: the backups and
// the journal of changes put to work from the command line (see
// app/server/catalogue_as_of.h, app/server/journal_check.h, app/server/undo_changes.h).
#pragma once

#include <cstdio>
#include <string>

#include "platform/os/file_system.h"

namespace vorelan {

class TXMLDBManager;

inline constexpr const char* CONST_MODE_AS_OF = "as-of";
inline constexpr const char* CONST_MODE_JOURNAL_CHECK = "journal-check";
inline constexpr const char* CONST_MODE_UNDO = "undo";

// True for "as-of", "journal-check" and "undo".
bool IsHistoryMode(const std::string& AMode);
// "as-of, journal-check or undo".
std::string HistoryModeNames();

// Writes to AFile the catalogue as of AMoment; reads the backups and the
// journal only (a server may run). Answers the exit status, a failure said
// on Err.
int RunAsOf(const std::string& AMoment, const std::string& AFile, std::FILE* Out, std::FILE* Err,
            TFileSystem& Files = SystemFileSystem());

// Takes the data folder's lock, loads the catalogue as a maintenance run
// does and compares it with its rebuild from the newest backup and the
// journal. 0 when identical, 1 otherwise.
int RunJournalCheck(std::FILE* Out, std::FILE* Err, TFileSystem& Files = SystemFileSystem());

// The same comparison with ACatalogue, the loaded catalogue (its file
// written): its lines on Out. A rebuild that cannot be made is said on Out
// too ("not possible: ..."), but without ASayImpossible for a data folder
// with no backup that has a journal point yet (the check says nothing of
// it). True when identical.
bool CompareWithJournal(const TXMLDBManager& ACatalogue, std::FILE* Out, bool ASayImpossible = true,
                        TFileSystem& Files = SystemFileSystem());

// Takes the data folder's lock, lists what undoing ASource's changes since
// ASince would do, and with AApply does it and saves the catalogue.
int RunUndo(const std::string& ASource, const std::string& ASince, bool AApply, std::FILE* Out,
            std::FILE* Err, TFileSystem& Files = SystemFileSystem());

}  // namespace vorelan
