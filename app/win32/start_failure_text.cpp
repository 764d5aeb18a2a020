/*
 * Turns a start failure into the text of the operator's error box, in English or French.
 * StartFailureText first resolves the program's relative names to full paths, then hands them to
 * the word table of the chosen language, which picks a sentence on what happened and one on what
 * to do. The failure's own reason is added last, with its data folder names expanded too, unless
 * the table says it adds nothing. The code holds no state and reaches the system only through the
 * AFullPath it is given.
 */
#include "app/win32/start_failure_text.h"

#include "app/catalogue/data_files.h"

namespace vorelan {

namespace {

using TKind = TStartFailure::TKind;

// The names the texts hold, in full.
struct TNames {
  // StartFailureText fills this struct by position, so the order of the fields must match its list
  // of values; two swapped strings would still compile and put the wrong path in a sentence.
  std::string Root;      // the data folder, "."
  std::string Data;      // ./Data
  std::string Settings;  // ./Data/Parametres.ini
  std::string Catalogue;
  std::string Backups;
  // Empty when the failure carries no folder; only the NoDataDirectory texts use it.
  std::string Given;  // the folder of -C
};

// What a language's table gives for one kind: the first two paragraphs of the box, and whether the
// reason follows as a third.
struct TWords {
  std::string What;
  std::string ToDo;
  // A case that lists only two strings keeps true; the cases for a missing Data folder and a
  // missing catalogue pass false.
  bool Details = true;  // the reason adds nothing to a missing file
};

// Has the same cases as French, with the same Details value in each. A kind added or changed here
// needs the same change there, or the box would tell operators different things depending on their
// language.
TWords English(TKind AKind, const TNames& N) {
  switch (AKind) {
    case TKind::CommandLine:
      return {"Vorelan Server was started with options it does not know.",
              "Check the shortcut that started it (its Properties, the Target), or see its "
              "options with: vorelan-server-console --help"};
    case TKind::NoDataDirectory:
      return {"Vorelan Server cannot open its data folder " + N.Given + ".",
              "Check that this folder exists and that the shortcut's Target (its Properties) "
              "names it after -C, or run the Vorelan Server setup again to choose the data "
              "folder."};
    case TKind::NoDataFolder:
      return {"Vorelan Server has no catalogue folder: " + N.Data + " does not exist.",
              "Copy your Data folder (with Articles.xml and Parametres.ini) into " + N.Root +
                  ", or run the Vorelan Server setup again: it prepares an empty catalogue there.",
              false};
    // Worded for a server that has no window to bring forward; one with windows can be reached
    // through RaiseRunningServer instead.
    case TKind::AlreadyRunning:
      return {"Vorelan Server is already running on " + N.Data +
                  ", without windows: as the Windows service \"Vorelan Server\", from a command "
                  "prompt, or for a maintenance run.",
              "Only one server works on a data folder at a time, and that one answers the tills. "
              "To use the windows, stop it first (the service: Services, \"Vorelan Server\", "
              "Stop), then start Vorelan Server again."};
    case TKind::DataFolderUnusable:
      return {"Vorelan Server cannot use its data folder " + N.Data + ".",
              "Ask your administrator to give your Windows account the right to modify the "
              "files of this folder (its Properties, the Security tab), then start Vorelan "
              "Server again."};
    // The advice points to "the details below", as it does for Catalogue, so Details has to stay
    // true for both.
    case TKind::System:
      return {"Vorelan Server cannot start.",
              "Restart Windows and try again; if it happens again, call your support with the "
              "details below."};
    // "This setting" is named only by the reason, so these words depend on the details being
    // shown.
    case TKind::Settings:
      return {"The settings in " + N.Settings + " are not valid.",
              "Nothing was changed. Correct this setting with Notepad (every key is explained "
              "in the file), then start Vorelan Server again."};
    case TKind::NoCatalogue:
      return {"The catalogue " + N.Catalogue + " is missing.",
              "Copy your catalogue file Articles.xml into " + N.Data +
                  ", or restore the newest copy from " + N.Backups +
                  ", then start Vorelan Server again.",
              false};
    case TKind::Catalogue:
      return {"Vorelan Server cannot read its catalogue " + N.Catalogue + ".",
              "Nothing was changed. Keep the files of " + N.Data +
                  " as they are and call your support with the details below; a copy of the "
                  "catalogue from an earlier day is in " +
                  N.Backups + "."};
  }
  // A kind without a case gets two empty strings with Details true, which leaves the reason as the
  // only readable part.
  return {};
}

// The literals hold accented letters and guillemets; TWin32ServerPlatform::ShowStartFailure
// converts the finished text to wide characters before showing it.
TWords French(TKind AKind, const TNames& N) {
  switch (AKind) {
    case TKind::CommandLine:
      return {"Vorelan Server a été lancé avec des options qu'il ne connaît pas.",
              "Vérifiez le raccourci qui l'a lancé (ses Propriétés, la Cible), ou consultez ses "
              "options avec : vorelan-server-console --help"};
    case TKind::NoDataDirectory:
      return {"Vorelan Server ne peut pas ouvrir son dossier de données " + N.Given + ".",
              "Vérifiez que ce dossier existe et que la Cible du raccourci (ses Propriétés) le "
              "nomme après -C, ou relancez l'installation de Vorelan Server pour choisir le "
              "dossier de données."};
    case TKind::NoDataFolder:
      return {"Vorelan Server n'a pas de dossier de catalogue : " + N.Data + " n'existe pas.",
              "Copiez votre dossier Data (avec Articles.xml et Parametres.ini) dans " + N.Root +
                  ", ou relancez l'installation de Vorelan Server : elle y prépare un catalogue "
                  "vide.",
              false};
    case TKind::AlreadyRunning:
      return {"Vorelan Server fonctionne déjà sur " + N.Data +
                  ", sans fenêtres : comme service Windows « Vorelan Server », depuis une invite "
                  "de commandes ou pour une maintenance.",
              "Un seul serveur travaille sur un dossier de données à la fois, et c'est lui qui "
              "répond aux caisses. Pour utiliser les fenêtres, arrêtez-le d'abord (le service : "
              "Services, « Vorelan Server », Arrêter), puis relancez Vorelan Server."};
    case TKind::DataFolderUnusable:
      return {"Vorelan Server ne peut pas utiliser son dossier de données " + N.Data + ".",
              "Demandez à votre administrateur de donner à votre compte Windows le droit de "
              "modifier les fichiers de ce dossier (ses Propriétés, onglet Sécurité), puis "
              "relancez Vorelan Server."};
    case TKind::System:
      return {"Vorelan Server ne peut pas démarrer.",
              "Redémarrez Windows et réessayez ; si cela se reproduit, appelez votre assistance "
              "avec les détails ci-dessous."};
    case TKind::Settings:
      return {"Les réglages de " + N.Settings + " ne sont pas valides.",
              "Rien n'a été modifié. Corrigez ce réglage avec le Bloc-notes (chaque clé y est "
              "expliquée), puis relancez Vorelan Server."};
    case TKind::NoCatalogue:
      return {"Le catalogue " + N.Catalogue + " est introuvable.",
              "Copiez votre fichier de catalogue Articles.xml dans " + N.Data +
                  ", ou restaurez la copie la plus récente de " + N.Backups +
                  ", puis relancez Vorelan Server.",
              false};
    case TKind::Catalogue:
      return {"Vorelan Server ne peut pas lire son catalogue " + N.Catalogue + ".",
              "Rien n'a été modifié. Laissez les fichiers de " + N.Data +
                  " tels quels et appelez votre assistance avec les détails ci-dessous ; une "
                  "copie du catalogue d'un jour précédent se trouve dans " +
                  N.Backups + "."};
  }
  return {};
}

// The reason with each of the program's names of the data folder
// ("./Data/Articles.xml") in full.
std::string WithFullNames(const std::string& AReason, const TFullPath& AFullPath) {
  const std::string data = CONST_DATA_DIRNAME;
  std::string text;
  // Everything in AReason before this position has already been copied or replaced. The search
  // runs on AReason and not on text, so a path already expanded is never expanded again.
  size_t from = 0;
  for (size_t at = AReason.find(data); at != std::string::npos; at = AReason.find(data, from)) {
    // A name runs up to the next space, punctuation mark of this set, quote or line break. The dot
    // is not in the set, since the names hold dots themselves. In "cannot read
    // ./Data/Articles.xml: bad tag", at is 12 and end is 31, so the 19 characters of the name go
    // to AFullPath and ": bad tag" is kept as it is.
    const size_t end = AReason.find_first_of(" :,;()'\"\n", at);
    text += AReason.substr(from, at - from);
    // With no delimiter left, end is npos and substr takes the name up to the end of the reason.
    text += AFullPath(AReason.substr(at, end == std::string::npos ? end : end - at));
    // Moves past the whole name, so the loop advances at each match. At AReason.size() the next
    // find fails and the final substr gives an empty string, which is valid at that position.
    from = end == std::string::npos ? AReason.size() : end;
  }
  return text + AReason.substr(from);
}

}  // namespace

std::string StartFailureText(const TStartFailure& AFailure, TOperatorLanguage ALanguage,
                             const TFullPath& AFullPath) {
  // The paths are resolved for every kind, even those whose words use none, so AFullPath must hold
  // a callable function.
  const TNames names{AFullPath("."),
                     AFullPath(CONST_DATA_DIRNAME),
                     AFullPath(CONST_PARAMETRE_FILENAME),
                     AFullPath(CONST_ARTICLES_XML_FILENAME),
                     AFullPath(CONST_BACKUPS_DIRNAME),
                     AFailure.Folder.empty() ? "" : AFullPath(AFailure.Folder)};
  const bool french = ALanguage == TOperatorLanguage::French;
  const TWords words = french ? French(AFailure.Kind, names) : English(AFailure.Kind, names);
  std::string text = words.What + "\n\n" + words.ToDo;
  // An empty reason adds no heading, so the box never ends with a bare "Details:".
  if (words.Details && !AFailure.Reason.empty()) {
    text +=
        (french ? "\n\nDétails : " : "\n\nDetails: ") + WithFullNames(AFailure.Reason, AFullPath);
  }
  return text;
}

}  // namespace vorelan
