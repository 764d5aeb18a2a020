/*
 * Builds the whole default settings text in memory and writes nothing itself; RunInit takes the
 * result and stores it. The text is held as an array with one string per line and joined at the
 * end, so no entry carries its own line ending. Key names and the port number come from named
 * constants, so a changed constant is followed here. Only the port and the allowed clients are set
 * as live keys; the other keys stand behind a semicolon, as examples to uncomment.
 */
#include "app/program/default_settings.h"

#include "app/server/server_settings.h"
#include "net/lprotocol.h"

namespace vorelan {

std::string DefaultSettingsText() {
  // The 14 and 365 days are typed into the text, unlike the port, so a change of those defaults
  // has to be made here by hand.
  const std::string lines[] = {
      "; Vorelan Server settings, read once at start-up. Lines starting with ; are",
      "; comments. Keys are case-sensitive: write them exactly as below.",
      "[general]",
      "",
      "; The UDP port the client programs send their requests to; vorelan-client",
      "; uses this one unless told another (--port).",
      std::string(CONST_SETTING_PORT) + "=" + std::to_string(CONST_DEFAULT_PORT),
      "",
      "; The local IPv4 address the server listens on. Absent: every interface.",
      ";" + std::string(CONST_SETTING_LISTEN_ADDRESS) + "=192.168.1.10",
      "",
      "; The clients the server answers: IPv4 addresses and a.b.c.d/n ranges,",
      "; separated by commas. Datagrams from any other address get no reply (the",
      "; trace counts them, naming their senders). This machine only until you",
      "; add the shop's network, for example:",
      ";   " + std::string(CONST_SETTING_ALLOWED_CLIENTS) + "=127.0.0.1, 192.168.1.0/24",
      "; Absent: everyone. UDP sender addresses can be forged on a local network:",
      "; keep the port off the internet whatever this list holds.",
      std::string(CONST_SETTING_ALLOWED_CLIENTS) + "=127.0.0.1",
      "",
      "; The clients that may change the catalogue (UPDATEARTICLE, DELETEARTICLE,",
      "; ADDBARCODE, ADDCIP13, UPDATESTATSARTICLES, ARTICLESCAN, ARTICLESCANSTOCK,",
      "; REAFFECTATIONSTOCK), written like AllowedClients; the other clients only",
      "; read, and their changes are refused and reported. Absent: every client",
      "; the server answers. For example, the tills and this machine but not the",
      "; web site's host nor the extractor:",
      ";" + std::string(CONST_SETTING_EDITING_CLIENTS) + "=127.0.0.1, 192.168.1.21, 192.168.1.22",
      "",
      "; How many daily backups of the catalogue are kept in Data/Backups/.",
      "; Absent: 14. 0: no backup.",
      ";" + std::string(CONST_SETTING_BACKUP_DAYS) + "=14",
      "",
      "; How many days of the journal of changes are kept in Data/Changes/ (one",
      "; YYYY-MM-DD.log a day, a line for each change: when, who, what, and for",
      "; UPDATEARTICLE and DELETEARTICLE the article as it was). Absent: 365.",
      "; 0: no journal.",
      ";" + std::string(CONST_SETTING_CHANGES_DAYS) + "=365",
  };
  std::string text;
  for (const std::string& line : lines) {
    // The ending is added after the last line too, and an empty entry becomes a blank line: ""
    // gives CR LF alone.
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace vorelan
