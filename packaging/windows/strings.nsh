; The installer's own words, in English and French (vorelan-server.nsi); the
; standard pages' words come with NSIS's language files. makensis -WX fails
; on a string missing from either language.

LangString SetupDescription ${LANG_ENGLISH} "${PRODUCT} setup"
LangString SetupDescription ${LANG_FRENCH} "Installation de ${PRODUCT}"

; --- the data folder page ---------------------------------------------------
LangString DataPageTitle ${LANG_ENGLISH} "Data folder"
LangString DataPageTitle ${LANG_FRENCH} "Dossier des données"
LangString DataPageSubtitle ${LANG_ENGLISH} "Where the server keeps the catalogue, its backups and the trace."
LangString DataPageSubtitle ${LANG_FRENCH} "Où le serveur garde le catalogue, ses sauvegardes et la trace."
LangString DataPageText ${LANG_ENGLISH} "The server works in this folder: Data\Articles.xml (the catalogue), Data\Parametres.ini (the UDP port), the backups and trace.txt. A catalogue already there is kept as it is; a new folder gets an empty catalogue and the port 47100."
LangString DataPageText ${LANG_FRENCH} "Le serveur travaille dans ce dossier : Data\Articles.xml (le catalogue), Data\Parametres.ini (le port UDP), les sauvegardes et trace.txt. Un catalogue déjà présent est gardé tel quel ; un nouveau dossier reçoit un catalogue vide et le port 47100."
LangString DataPageFolder ${LANG_ENGLISH} "Data folder"
LangString DataPageFolder ${LANG_FRENCH} "Dossier des données"

; --- the components ----------------------------------------------------------
LangString ComponentsText ${LANG_ENGLISH} "The service and the desktop program never run on the same data at once: the service starts with the PC, the desktop program when someone logs on. Choose one of them."
LangString ComponentsText ${LANG_FRENCH} "Le service et le programme de bureau ne travaillent jamais en même temps sur les mêmes données : le service démarre avec le PC, le programme de bureau à l'ouverture d'une session. Choisissez l'un des deux."
LangString SecProgramName ${LANG_ENGLISH} "${PRODUCT}"
LangString SecProgramName ${LANG_FRENCH} "${PRODUCT}"
LangString SecProgramText ${LANG_ENGLISH} "The desktop program, its console twin, vorelan-client, the Start-menu entries, the uninstaller."
LangString SecProgramText ${LANG_FRENCH} "Le programme de bureau, son jumeau en console, vorelan-client, le menu Démarrer, la désinstallation."
LangString SecAutostartName ${LANG_ENGLISH} "Start with Windows"
LangString SecAutostartName ${LANG_FRENCH} "Démarrer avec Windows"
LangString SecAutostartText ${LANG_ENGLISH} "Starts the desktop program, with its windows, each time someone logs on to this PC."
LangString SecAutostartText ${LANG_FRENCH} "Démarre le programme de bureau, avec ses fenêtres, à chaque ouverture de session sur ce PC."
LangString SecServiceName ${LANG_ENGLISH} "Run as a Windows service"
LangString SecServiceName ${LANG_FRENCH} "Exécuter comme service Windows"
LangString SecServiceText ${LANG_ENGLISH} "Serves from the PC's start, with no one logged on. Never with the desktop program on the same data."
LangString SecServiceText ${LANG_FRENCH} "Sert dès le démarrage du PC, sans session. Jamais avec le programme de bureau sur les mêmes données."
LangString SecFirewallName ${LANG_ENGLISH} "Firewall rule for the tills"
LangString SecFirewallName ${LANG_FRENCH} "Règle de pare-feu pour les caisses"
LangString SecFirewallText ${LANG_ENGLISH} "Opens the UDP port of Data\Parametres.ini in Windows Firewall to the PCs of private networks."
LangString SecFirewallText ${LANG_FRENCH} "Ouvre le port UDP de Data\Parametres.ini dans le pare-feu Windows aux PC des réseaux privés."

; --- the Start menu and the finish page -------------------------------------
LangString DataFolderLink ${LANG_ENGLISH} "Data folder"
LangString DataFolderLink ${LANG_FRENCH} "Dossier des données"
LangString UninstallLink ${LANG_ENGLISH} "Uninstall ${PRODUCT}"
LangString UninstallLink ${LANG_FRENCH} "Désinstaller ${PRODUCT}"
LangString StartNow ${LANG_ENGLISH} "Start ${PRODUCT} now"
LangString StartNow ${LANG_FRENCH} "Démarrer ${PRODUCT} maintenant"

; --- a server that is running ------------------------------------------------
LangString RunningQuestion ${LANG_ENGLISH} "${PRODUCT} is running on this PC (the desktop program or the service).$\n$\nIt must be stopped to go on: it saves the catalogue, then stops. Stop it now?"
LangString RunningQuestion ${LANG_FRENCH} "${PRODUCT} fonctionne sur ce PC (le programme de bureau ou le service).$\n$\nIl doit être arrêté pour continuer : il enregistre le catalogue, puis s'arrête. L'arrêter maintenant ?"
LangString RunningKept ${LANG_ENGLISH} "${PRODUCT} is still running: nothing was changed."
LangString RunningKept ${LANG_FRENCH} "${PRODUCT} fonctionne toujours : rien n'a été modifié."
LangString StoppingService ${LANG_ENGLISH} "Stopping and removing the service ${SERVICE} (the catalogue saved)"
LangString StoppingService ${LANG_FRENCH} "Arrêt et retrait du service ${SERVICE} (catalogue enregistré)"
LangString StoppingServers ${LANG_ENGLISH} "Stopping the running servers (the catalogue saved)"
LangString StoppingServers ${LANG_FRENCH} "Arrêt des serveurs en marche (catalogue enregistré)"
LangString StillRunning ${LANG_ENGLISH} "${PRODUCT} could not be stopped: it is still running from $INSTDIR.$\n$\nClose its main window (or stop the service), then choose Retry."
LangString StillRunning ${LANG_FRENCH} "${PRODUCT} n'a pas pu être arrêté : il fonctionne toujours depuis $INSTDIR.$\n$\nFermez sa fenêtre principale (ou arrêtez le service), puis choisissez Réessayer."

; --- the data folder, the service and the firewall rule ---------------------
LangString KeepingData ${LANG_ENGLISH} "The data in $DataDir is kept."
LangString KeepingData ${LANG_FRENCH} "Les données de $DataDir sont gardées."
LangString InitFailed ${LANG_ENGLISH} "The data folder $DataDir could not be prepared (vorelan-server-console --init: $0). Run it again from a command prompt to see why."
LangString InitFailed ${LANG_FRENCH} "Le dossier des données $DataDir n'a pas pu être préparé (vorelan-server-console --init : $0). Relancez-le depuis une invite de commandes pour en voir la raison."
LangString ServiceFailed ${LANG_ENGLISH} "The service could not be registered (vorelan-server-console --install-service: $0). The desktop program is installed; run that command from an administrator's command prompt to see why."
LangString ServiceFailed ${LANG_FRENCH} "Le service n'a pas pu être inscrit (vorelan-server-console --install-service : $0). Le programme de bureau est installé ; lancez cette commande depuis une invite de commandes d'administrateur pour en voir la raison."
LangString ServiceStartFailed ${LANG_ENGLISH} "The service ${SERVICE} is registered but did not start (net start: $0). Its reasons are in $DataDir\service.log."
LangString ServiceStartFailed ${LANG_FRENCH} "Le service ${SERVICE} est inscrit mais n'a pas démarré (net start : $0). Ses raisons sont dans $DataDir\service.log."
LangString FirewallNoPort ${LANG_ENGLISH} "$DataDir\Data\Parametres.ini sets no UDP port (ArticlesServerPort in [general]): no firewall rule was added. Set the port, then add the rule as the README says."
LangString FirewallNoPort ${LANG_FRENCH} "$DataDir\Data\Parametres.ini ne fixe aucun port UDP (ArticlesServerPort dans [general]) : aucune règle de pare-feu n'a été ajoutée. Fixez le port, puis ajoutez la règle comme le dit le README."
LangString FirewallFailed ${LANG_ENGLISH} "The firewall rule could not be added (netsh: $0)."
LangString FirewallFailed ${LANG_FRENCH} "La règle de pare-feu n'a pas pu être ajoutée (netsh : $0)."

; --- the uninstaller -----------------------------------------------------------
LangString UninstallConfirm ${LANG_ENGLISH} "${PRODUCT} will be removed from this PC: its programs, shortcuts, service and firewall rule. The data folder $DataDir is kept as it is."
LangString UninstallConfirm ${LANG_FRENCH} "${PRODUCT} va être retiré de ce PC : ses programmes, raccourcis, service et règle de pare-feu. Le dossier des données $DataDir est gardé tel quel."
