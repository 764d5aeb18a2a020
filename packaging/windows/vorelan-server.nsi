; The Windows installer of Vorelan Server: the three programs under Program
; Files, a Start-menu folder, an uninstaller, and the data folder (by default
; %ProgramData%\Vorelan Server) made ready with "vorelan-server --init" on a
; first install. The data folder is never overwritten nor removed, not even
; by the uninstaller. Its pages are in English and French (strings.nsh).
;
; A server that is running (the desktop program, one without windows, the
; service) holds its program files open: before replacing or removing them,
; setup asks to stop it and stops it cleanly, the catalogue saved
; (vorelan-server-console --uninstall-service, then --stop); a silent run
; stops it without asking. The service, when chosen, is registered again and
; started once the new programs are in place.
;
; Built by scripts/windows-installer:
;   makensis -WX -DVERSION=1.0.0 -DVERSION_QUAD=1.0.0.0
;            -DSERVER=vorelan-server.exe -DCONSOLE=vorelan-server-console.exe
;            -DCLIENT=vorelan-client.exe -DICON=vorelan-server.ico
;            -DOUTFILE=vorelan-server-1.0.0-setup.exe vorelan-server.nsi
;
; Unattended deployment:
;   vorelan-server-1.0.0-setup.exe /S [/DATA=D:\Pharmacie] [/AUTOSTART=0|1]
;                                  [/SERVICE=0|1] [/FIREWALL=0|1]
;                                  [/D=C:\Program Files\Vorelan Server]
;   /DATA the data folder, /AUTOSTART the start with Windows, /SERVICE the
;   Windows service, /FIREWALL the firewall rule; /D (last, no quotes) where
;   the programs go. An upgrade keeps the folders and choices of the install
;   before unless told otherwise. The uninstaller takes /S too.
Unicode true
; Debian's makensis makes 32-bit installers unless told; the programs are
; 64-bit only.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define LOGICLIB_SECTIONCMP
!include MUI2.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinMessages.nsh

!define PRODUCT "Vorelan Server"
; The same publisher as the programs' version block (app/win32/CMakeLists.txt).
!define PUBLISHER "Vorelan Server maintainers"
!define REGKEY "Software\${PRODUCT}"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SERVICE "VorelanServer"
!define SERVICEKEY "SYSTEM\CurrentControlSet\Services\${SERVICE}"
!define FIREWALL_RULE "${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

; The working folder of the server: its Data\ (catalogue, settings,
; backups, journal), trace.txt and the service's log.
Var DataDir
; Whether this install replaces one (the registry holds its folders): the
; folder pages are skipped, the choices made then are kept.
Var Upgrade
; The state of the two choices that exclude each other, as last seen by
; .onSelChange.
Var AutostartWas
Var ServiceWas

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The language chosen at the first install is kept for upgrades and the
; uninstaller.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${REGKEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Language"
; Asked before either language is known: in both.
!define MUI_LANGDLL_WINDOWTITLE "${PRODUCT}"
!define MUI_LANGDLL_INFO "Choose the language of setup.$\nChoisissez la langue de l'installation."

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipOnUpgrade
!define MUI_PAGE_HEADER_TEXT "$(DataPageTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(DataPageSubtitle)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(DataPageText)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(DataPageFolder)"
!define MUI_DIRECTORYPAGE_VARIABLE $DataDir
!insertmacro MUI_PAGE_DIRECTORY

; The description under the list: the list gets the width its names need.
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_COMPONENTSPAGE_TEXT_TOP "$(ComponentsText)"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartServer
!define MUI_FINISHPAGE_RUN_TEXT "$(StartNow)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(UninstallConfirm)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; English first: the language of a Windows in neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_RESERVEFILE_LANGDLL
!include /CHARSET=UTF8 "strings.nsh"

; The version block of setup itself, in both languages.
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
!macro VERSION_KEYS LANG
  VIAddVersionKey /LANG=${LANG} "ProductName" "${PRODUCT}"
  VIAddVersionKey /LANG=${LANG} "ProductVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG} "CompanyName" "${PUBLISHER}"
  VIAddVersionKey /LANG=${LANG} "LegalCopyright" "Copyright 2026 ${PUBLISHER}"
  VIAddVersionKey /LANG=${LANG} "FileVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG} "FileDescription" "$(SetupDescription)"
!macroend
!insertmacro VERSION_KEYS ${LANG_ENGLISH}
!insertmacro VERSION_KEYS ${LANG_FRENCH}

Section "$(SecProgramName)" SecProgram
  SectionIn RO
  Call StopRunningServers
  ; The rule for the port of the install before goes; the one chosen now is
  ; added for the port the settings hold now.
  ClearErrors
  ReadRegDWORD $0 HKLM "${REGKEY}" "FirewallPort"
  ${IfNot} ${Errors}
    nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${FIREWALL_RULE}"'
    Pop $0
    DeleteRegValue HKLM "${REGKEY}" "FirewallPort"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=vorelan-server.exe" "${SERVER}"
  File "/oname=vorelan-server-console.exe" "${CONSOLE}"
  File "/oname=vorelan-client.exe" "${CLIENT}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  Call PrepareDataFolder

  WriteRegStr HKLM "${REGKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${REGKEY}" "DataDir" "$DataDir"
  WriteRegStr HKLM "${REGKEY}" "Version" "${VERSION}"
  ; The language of these pages, for the next upgrade and the uninstaller
  ; (the standard pages keep it only when shown).
  WriteRegStr HKLM "${REGKEY}" "Language" "$LANGUAGE"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\vorelan-server.exe,0"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" $0

  ; The shortcuts start the desktop program in its data folder. The folder
  ; is laid anew: an upgrade in the other language leaves no old names.
  RMDir /r "$SMPROGRAMS\${PRODUCT}"
  SetOutPath "$DataDir"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\vorelan-server.exe" '-C "$DataDir"'
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(DataFolderLink).lnk" "$DataDir"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(UninstallLink).lnk" "$INSTDIR\uninstall.exe"
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
SectionEnd

Section "$(SecAutostartName)" SecAutostart
  ; When anyone logs on to this PC: the server shows its windows on the
  ; desktop of whoever is at the counter.
  SetOutPath "$DataDir"
  CreateShortcut "$SMSTARTUP\${PRODUCT}.lnk" "$INSTDIR\vorelan-server.exe" '-C "$DataDir"'
SectionEnd

Section /o "$(SecServiceName)" SecService
  ; Registered for the data folder, automatic start, restarted after a
  ; failure; started now, as the next boot would.
  nsExec::ExecToLog '"$INSTDIR\vorelan-server-console.exe" -C "$DataDir" --install-service'
  Pop $0
  ${If} $0 != 0
    DetailPrint "vorelan-server-console --install-service: $0"
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(ServiceFailed)" /SD IDOK
    SetErrorLevel 2
    Return
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\net.exe" start ${SERVICE}'
  Pop $0
  ${If} $0 != 0
    DetailPrint "net start ${SERVICE}: $0"
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(ServiceStartFailed)" /SD IDOK
    SetErrorLevel 2
  ${EndIf}
SectionEnd

Section /o "$(SecFirewallName)" SecFirewall
  ; The port the server listens on, from its own settings.
  ReadINIStr $0 "$DataDir\Data\Parametres.ini" "general" "ArticlesServerPort"
  IntOp $1 $0 + 0
  ${If} "$1" != "$0"
  ${OrIf} $1 < 1
  ${OrIf} $1 > 65535
    DetailPrint "No fixed UDP port in $DataDir\Data\Parametres.ini: no firewall rule"
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(FirewallNoPort)" /SD IDOK
    Return
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow protocol=UDP localport=$1 profile=private'
  Pop $0
  ${If} $0 != 0
    DetailPrint "netsh advfirewall firewall add rule: $0"
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(FirewallFailed)" /SD IDOK
    SetErrorLevel 2
    Return
  ${EndIf}
  WriteRegDWORD HKLM "${REGKEY}" "FirewallPort" $1
SectionEnd

; What was chosen, for the next upgrade to keep.
Section "-Choices"
  !macro REMEMBER SECTION VALUE
    ${If} ${SectionIsSelected} ${SECTION}
      WriteRegDWORD HKLM "${REGKEY}" "${VALUE}" 1
    ${Else}
      WriteRegDWORD HKLM "${REGKEY}" "${VALUE}" 0
    ${EndIf}
  !macroend
  !insertmacro REMEMBER ${SecAutostart} "Autostart"
  !insertmacro REMEMBER ${SecService} "Service"
  !insertmacro REMEMBER ${SecFirewall} "Firewall"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(SecProgramText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "$(SecAutostartText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecService} "$(SecServiceText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecFirewall} "$(SecFirewallText)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; $0 = 1 when a program of the install folder is running: Windows keeps a
; running program's file open against writing. Both the installer's and the
; uninstaller's; $0 is the only register changed.
!macro SERVER_RUNNING_FUNCTION PREFIX
Function ${PREFIX}ServerRunning
  Push $1
  Push $2
  StrCpy $0 0
  ${ForEach} $1 0 1 + 1
    ${If} $1 == 0
      StrCpy $2 "$INSTDIR\vorelan-server.exe"
    ${Else}
      StrCpy $2 "$INSTDIR\vorelan-server-console.exe"
    ${EndIf}
    ${If} ${FileExists} $2
      ClearErrors
      FileOpen $2 $2 a
      ${If} ${Errors}
        StrCpy $0 1
      ${Else}
        FileClose $2
      ${EndIf}
    ${EndIf}
  ${Next}
  Pop $2
  Pop $1
FunctionEnd
!macroend
!insertmacro SERVER_RUNNING_FUNCTION ""
!insertmacro SERVER_RUNNING_FUNCTION "un."

; Stops whatever runs, cleanly, with STOPPER (a vorelan-server-console.exe
; that knows --stop and --uninstall-service): asks first unless silent; the
; service is removed (stopped with its final save), then every other server
; is asked to stop (the same final save). Aborts when told not to stop or when
; a server is still running after that.
!macro STOP_RUNNING_SERVERS_FUNCTION PREFIX
Function ${PREFIX}StopServers
  Pop $R9
  Call ${PREFIX}ServerRunning
  ${If} $0 == 1
    MessageBox MB_ICONQUESTION|MB_YESNO "$(RunningQuestion)" /SD IDYES IDYES stop
    Abort "$(RunningKept)"
  ${EndIf}
  stop:
  ClearErrors
  ReadRegStr $1 HKLM "${SERVICEKEY}" "ImagePath"
  ${IfNot} ${Errors}
    DetailPrint "$(StoppingService)"
    nsExec::ExecToLog '"$R9" --uninstall-service'
    Pop $1
    DetailPrint "vorelan-server-console --uninstall-service: $1"
  ${EndIf}
  Call ${PREFIX}ServerRunning
  ${If} $0 == 0
    Return
  ${EndIf}
  DetailPrint "$(StoppingServers)"
  nsExec::ExecToLog '"$R9" --stop'
  Pop $1
  DetailPrint "vorelan-server-console --stop: $1"
  ; A process that has ended lets go of its program a moment later.
  ${ForEach} $2 1 20 + 1
    Call ${PREFIX}ServerRunning
    ${If} $0 == 0
      Return
    ${EndIf}
    Sleep 500
  ${Next}
  MessageBox MB_ICONSTOP|MB_RETRYCANCEL "$(StillRunning)" /SD IDCANCEL IDRETRY stop
  Abort "$(StillRunning)"
FunctionEnd
!macroend
!insertmacro STOP_RUNNING_SERVERS_FUNCTION ""
!insertmacro STOP_RUNNING_SERVERS_FUNCTION "un."

; The installer stops with the copy of the new console program it carries:
; the one installed may be older, or missing.
Function StopRunningServers
  InitPluginsDir
  File "/oname=$PLUGINSDIR\vorelan-server-console.exe" "${CONSOLE}"
  Push "$PLUGINSDIR\vorelan-server-console.exe"
  Call StopServers
FunctionEnd

; A first install makes the data folder with an empty catalogue; a folder
; that has a Data\ already is left exactly as it is (its catalogue missing
; is a fault for the server to report, not one to paper over with an empty
; catalogue), and so are its settings on an upgrade.
Function PrepareDataFolder
  ${If} ${FileExists} "$DataDir\Data\*.*"
    DetailPrint "$(KeepingData)"
    Return
  ${EndIf}
  CreateDirectory "$DataDir"
  ; The console program: the windowed one would show --init's output in a
  ; box, which would hold a silent install.
  nsExec::ExecToLog '"$INSTDIR\vorelan-server-console.exe" -C "$DataDir" --init'
  Pop $0
  ${If} $0 != 0
    DetailPrint "vorelan-server-console --init: $0"
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(InitFailed)" /SD IDOK
    SetErrorLevel 2
    Return
  ${EndIf}
  ; The desktop program runs as the user at the counter, not as the
  ; administrator who installed it: the users of this PC may change the data
  ; (the SID of the built-in Users group, whatever the language of Windows).
  nsExec::ExecToLog 'icacls "$DataDir" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  ${If} $0 != 0
    DetailPrint "icacls $DataDir: $0"
  ${EndIf}
FunctionEnd

Function StartServer
  ; The service runs already: the desktop program would be refused its data.
  ${If} ${SectionIsSelected} ${SecService}
    Return
  ${EndIf}
  SetOutPath "$DataDir"
  Exec '"$INSTDIR\vorelan-server.exe" -C "$DataDir"'
FunctionEnd

Function FinishShow
  ${If} ${SectionIsSelected} ${SecService}
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

Function SkipOnUpgrade
  ${If} $Upgrade == 1
    Abort
  ${EndIf}
FunctionEnd

; The service and the start with Windows would start two servers on the same
; data: choosing one unticks the other.
Function .onSelChange
  ${If} ${SectionIsSelected} ${SecService}
  ${AndIf} ${SectionIsSelected} ${SecAutostart}
    ${If} $ServiceWas == 1
      !insertmacro UnselectSection ${SecService}
    ${Else}
      !insertmacro UnselectSection ${SecAutostart}
    ${EndIf}
  ${EndIf}
  Call RememberExclusiveChoices
FunctionEnd

Function RememberExclusiveChoices
  StrCpy $AutostartWas 0
  StrCpy $ServiceWas 0
  ${If} ${SectionIsSelected} ${SecAutostart}
    StrCpy $AutostartWas 1
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecService}
    StrCpy $ServiceWas 1
  ${EndIf}
FunctionEnd

; CHOICE (a registry value of the install before, then OPTION on the command
; line, 0 or 1) selects SECTION or not; neither leaves its default.
!macro APPLY_CHOICE SECTION VALUE OPTION
  ClearErrors
  ReadRegDWORD $R1 HKLM "${REGKEY}" "${VALUE}"
  ${IfNot} ${Errors}
    ${If} $R1 == 1
      !insertmacro SelectSection ${SECTION}
    ${Else}
      !insertmacro UnselectSection ${SECTION}
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "${OPTION}" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "1"
      !insertmacro SelectSection ${SECTION}
    ${ElseIf} $R1 == "0"
      !insertmacro UnselectSection ${SECTION}
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  ; The Start menu, the Startup folder and %ProgramData% of all users.
  SetShellVarContext all
  !insertmacro MUI_LANGDLL_DISPLAY
  ; An upgrade keeps the folders it had.
  StrCpy $Upgrade 0
  ReadRegStr $DataDir HKLM "${REGKEY}" "DataDir"
  ReadRegStr $R1 HKLM "${REGKEY}" "InstallDir"
  ${If} $DataDir != ""
  ${AndIf} $R1 != ""
    StrCpy $Upgrade 1
    StrCpy $INSTDIR $R1
  ${EndIf}
  ${If} $DataDir == ""
    StrCpy $DataDir "$APPDATA\${PRODUCT}"
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ; /DATA=C:\Data, /DATA="C:\My data", or "/DATA=C:\My data" quoted whole
  ; (as a script's argument list passes it): what follows "/DATA=", without
  ; its quotes, up to the next option.
  ${WordFind} $R0 "/DATA=" "E+1}" $R1
  ${IfNot} ${Errors}
    StrCpy $R2 $R1 1
    ${If} $R2 == '"'
      StrCpy $R1 $R1 "" 1
    ${EndIf}
    ${WordFind} $R1 '"' "+1{" $R1
    ${WordFind} $R1 " /" "+1{" $R1
    ${If} $R1 != ""
      StrCpy $DataDir $R1
    ${EndIf}
  ${EndIf}
  !insertmacro APPLY_CHOICE ${SecAutostart} "Autostart" "/AUTOSTART="
  !insertmacro APPLY_CHOICE ${SecService} "Service" "/SERVICE="
  !insertmacro APPLY_CHOICE ${SecFirewall} "Firewall" "/FIREWALL="
  ; Told both, the service wins: it serves without a log-on.
  ${If} ${SectionIsSelected} ${SecService}
    !insertmacro UnselectSection ${SecAutostart}
  ${EndIf}
  Call RememberExclusiveChoices
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro MUI_UNGETLANGUAGE
  ReadRegStr $DataDir HKLM "${REGKEY}" "DataDir"
FunctionEnd

Section "Uninstall"
  ; The service and the desktop program go first, each with its final save.
  ${If} ${FileExists} "$INSTDIR\vorelan-server-console.exe"
    Push "$INSTDIR\vorelan-server-console.exe"
    Call un.StopServers
  ${EndIf}
  ClearErrors
  ReadRegDWORD $0 HKLM "${REGKEY}" "FirewallPort"
  ${IfNot} ${Errors}
    nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${FIREWALL_RULE}"'
    Pop $0
  ${EndIf}
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  RMDir /r "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\vorelan-server.exe"
  Delete "$INSTDIR\vorelan-server-console.exe"
  Delete "$INSTDIR\vorelan-client.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; Only if empty: whatever else someone put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTKEY}"
  DeleteRegKey HKLM "${REGKEY}"
  ${If} $DataDir != ""
    DetailPrint "$(KeepingData)"
  ${EndIf}
SectionEnd
