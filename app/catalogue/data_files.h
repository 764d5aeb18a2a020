// Every file the server reads or writes in its data directory, relative to
// the working directory (or to the directory given with -C).
#pragma once

namespace vorelan {

inline constexpr const char* CONST_DATA_DIRNAME = "./Data";
// The settings, read once at start-up.
inline constexpr const char* CONST_PARAMETRE_FILENAME = "./Data/Parametres.ini";
// The catalogue, loaded whole at start-up and replaced by each checkpoint.
inline constexpr const char* CONST_ARTICLES_XML_FILENAME = "./Data/Articles.xml";
// The write-ahead log beside it: every change since the last checkpoint,
// replayed by each start.
inline constexpr const char* CONST_ARTICLES_LOG_FILENAME = "./Data/Articles.wal";
// The history of added barcodes, one "code;barcode" line each, CR LF.
inline constexpr const char* CONST_ADDED_BARCODES_FILENAME = "./Data/NewBarCodes.txt";
// The daily backups of the catalogue, Articles-YYYY-MM-DD.xml.
inline constexpr const char* CONST_BACKUPS_DIRNAME = "./Data/Backups";
// The journal of every change, one YYYY-MM-DD.log file a day.
inline constexpr const char* CONST_CHANGES_DIRNAME = "./Data/Changes";
// The reference tables behind the country and drug checks.
inline constexpr const char* CONST_PAYS_FILENAME = "./Data/Pays.db";
inline constexpr const char* CONST_PAYS_FCFA_FILENAME = "./Data/PaysFCFA.db";
inline constexpr const char* CONST_PSYCHOTROPES_FILENAME = "./Data/Psychotropes.db";
inline constexpr const char* CONST_STUPEFIANTS_FILENAME = "./Data/Stupefiants.db";

}  // namespace vorelan
