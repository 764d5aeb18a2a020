// Barcodes and CIP13 codes of existing articles, and the history of added
// barcodes kept in ./Data/NewBarCodes.txt.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/larticle_record.h"
#include "app/vorelan_server_unit.h"
#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

inline constexpr size_t CONST_TAILLECIP13 = 13;

// Writes the lines, each ended by CR LF, to a new temporary file beside
// AFileName, flushes it to the disk and renames it over AFileName: a crash
// leaves either the old or the new history whole, never a cut one. The new
// file keeps the permissions of the one it replaces.
bool WriteLinesAtomically(const std::string& AFileName, const std::vector<std::string>& ALines) {
  std::string text;
  for (const std::string& line : ALines) {
    text += line;
    text += "\r\n";
  }
  std::vector<char> tempName(AFileName.begin(), AFileName.end());
  for (char c : std::string(".XXXXXX")) tempName.push_back(c);
  tempName.push_back('\0');
  const int fd = ::mkstemp(tempName.data());
  if (fd < 0) return false;
  auto abandon = [&] {
    ::close(fd);
    ::unlink(tempName.data());
    return false;
  };
  struct stat st;
  const mode_t mode =
      ::stat(AFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return abandon();
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon();
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon();
  if (::close(fd) != 0 || ::rename(tempName.data(), AFileName.c_str()) != 0) {
    ::unlink(tempName.data());
    return false;
  }
  // Make the rename itself durable.
  const std::string folder = std::filesystem::path(AFileName).parent_path().string();
  const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace

// Both commands answer "ok", like the other editing commands; a refusal is
// reported in the message log.
std::string TArticles_Form::AddBarCode(const std::string& TheDatas) {
  if (!ArticlesXMLDBMgr) return "";
  if (SM->FieldCount(TheDatas, ';') != 2) {
    M->Error("TArticles_Form.AddBarCode: Bad field number");
    return "ok";
  }
  const std::string CurCode = SM->GetField(TheDatas, 1, ';');
  const std::string NewCode_Barre = SM->GetField(TheDatas, 2, ';');
  if (!SM->CheckType(CurCode, tsCip))
    M->Warning("Vorelan_Server.AddBarCode : mauvais code CIP :", CurCode);
  if (static_cast<long long>(NewCode_Barre.size()) > CONST_ARTICLE_CODEBARRE_MAX_SIZE) {
    M->Error("Vorelan_Server.AddBarCode : Longueur de Code Barre inadéquate :", NewCode_Barre);
    return "ok";
  }
  // A barcode never creates an article: the article must exist first.
  const std::string entete = Entete(CurCode);
  if (ArticlesXMLDBMgr->Get(entete + ".code", -1).empty()) {
    M->Error("Vorelan_Server.AddBarCode : erreur, article inexistant : " + CurCode);
    return "ok";
  }
  std::string CurCode_Barre = ArticlesXMLDBMgr->Get(entete + ".code_barre", -1);
  // A plain substring search: a barcode found anywhere in the list, even
  // inside a longer one, is taken as present.
  if (!NewCode_Barre.empty() && SM->MyStrPos(NewCode_Barre, CurCode_Barre) == 0) {
    // "-" alone marks an article without barcode; it must not stay in front
    // of the first real one.
    CurCode_Barre = SM->MonTrim(SM->MonTrim(CurCode_Barre, '-') + "-" + NewCode_Barre, '-');
  }
  ArticlesXMLDBMgr->Put(entete + ".code_barre=" + EscapePathValue(CurCode_Barre));
  ArticlesXMLDBMgr->Save();

  AppendToEveryClient(GrilleArticlesUpdatesPourProd.get(), CurCode + ";" + CurCode_Barre);

  AddedBarCodes.push_back(CurCode + ";" + NewCode_Barre);
  if (!WriteLinesAtomically(CONST_ADDED_BARCODES_FILENAME, AddedBarCodes)) {
    M->Error("Vorelan_Server.AddBarCode : ecriture impossible du fichier :",
             CONST_ADDED_BARCODES_FILENAME);
  }
  return "ok";
}

std::string TArticles_Form::AddCip13(const std::string& TheDatas) {
  if (!ArticlesXMLDBMgr) return "";
  if (SM->FieldCount(TheDatas, ';') != 2) {
    M->Error("TArticles_Form.AddCip13 : Bad field number");
    return "ok";
  }
  const std::string CurCode = SM->GetField(TheDatas, 1, ';');
  const std::string NewCip13 = SM->GetField(TheDatas, 2, ';');
  if (!SM->CheckType(CurCode, tsCip))
    M->Warning("Vorelan_Server.AddCip13 : mauvais code CIP :", CurCode);
  if (NewCip13.size() != CONST_TAILLECIP13) {
    M->Error("Vorelan_Server.AddCip13 : Longueur de Cip13 inadéquate :", NewCip13);
    return "ok";
  }
  const std::string entete = Entete(CurCode);
  if (ArticlesXMLDBMgr->Get(entete + ".code", -1).empty()) {
    M->Error("Vorelan_Server.AddCip13 : erreur, article inexistant : " + CurCode);
    return "ok";
  }
  ArticlesXMLDBMgr->Put(entete + ".cip13=" + EscapePathValue(NewCip13));
  ArticlesXMLDBMgr->Save();
  M->Mess("Ajout CIP13 " + NewCip13 + " pour article " + CurCode);
  return "ok";
}

}  // namespace vorelan
