// `vorelan-server --maintenance check|listing|stock|stats`: one maintenance
// button of the main window run on ./Data from the command line, without
// opening the port, so the operator can check or list the catalogue from a
// script or a terminal.
#pragma once

#include <cstdio>
#include <string>

#include "platform/os/file_system.h"

namespace vorelan {

class TArticles_Form;

// The run writes the catalogue like the server: the daily backups and the
// journal as ./Data/Parametres.ini sets them (the default numbers without
// it). False with Reason.
bool ConfigureBackupsAndJournal(TArticles_Form& Form, TFileSystem& Files, std::string& Reason);

// True for "check", "listing", "stock" and "stats".
bool IsMaintenanceMode(const std::string& AMode);
// The modes for a message: "check, listing, stock or stats".
std::string MaintenanceModeNames();

// Takes the data directory's lock (refused while a server or another run
// works there), removes the temporary files crashes left there, reads the
// BackupDays setting (when ./Data/Parametres.ini exists) for the daily
// backup its save may take, loads ./Data/Articles.xml as start-up does, runs the button
// AMode names, writes to Out each line it added to the request log and to
// the listing memo, and saves the catalogue as closing the window does; the
// check then ends with one summary line on Out ("vorelan-server: check: 30
// articles checked, 2 faults found, corrections saved in
// ./Data/Articles.xml", or "nothing corrected", or "corrections NOT saved
// in ..." when the save failed). The
// trace is kept as in a headless server: ./trace.txt is rewritten after each
// warning and error, and errors are printed on stderr. Answers the exit
// status: 0, or 1 with a message on Err when it could not run or save.
int RunMaintenance(const std::string& AMode, std::FILE* Out, std::FILE* Err);

}  // namespace vorelan
