; The Windows installer of Vorelan Server: both programs under Program Files,
; a Start-menu folder, an uninstaller, and the data folder (by default
; %ProgramData%\Vorelan Server) made ready with "vorelan-server --init" on a
; first install. The data folder is never overwritten nor removed, not even
; by the uninstaller.
;
; Built by scripts/windows-installer:
;   makensis -DVERSION=1.0.0 -DSERVER=vorelan-server.exe -DCLIENT=vorelan-client.exe
;            -DOUTFILE=vorelan-server-1.0.0-setup.exe vorelan-server.nsi
;
; Unattended deployment:
;   vorelan-server-1.0.0-setup.exe /S [/DATA=D:\Pharmacie] [/AUTOSTART=0]
;                                  [/D=C:\Program Files\Vorelan Server]
;   /DATA the data folder, /AUTOSTART=0 no start with Windows, /D (last, no
;   quotes) where the programs go. The uninstaller takes /S too.
Unicode true
; Debian's makensis makes 32-bit installers unless told; the programs are
; 64-bit only.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Vorelan Server"
!define REGKEY "Software\${PRODUCT}"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

; The working folder of the server: its Data\ (catalogue, settings,
; backups, journal) and trace.txt.
Var DataDir

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Data folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where the server keeps the catalogue, its backups and the trace."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The server works in this folder: Data\Articles.xml (the catalogue), Data\Parametres.ini (the UDP port), the backups and trace.txt. A catalogue already there is kept as it is; a new folder gets an empty catalogue and the port 47100."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Data folder"
!define MUI_DIRECTORYPAGE_VARIABLE $DataDir
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartServer
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=vorelan-server.exe" "${SERVER}"
  File "/oname=vorelan-client.exe" "${CLIENT}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  Call PrepareDataFolder

  WriteRegStr HKLM "${REGKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${REGKEY}" "DataDir" "$DataDir"
  WriteRegStr HKLM "${REGKEY}" "Version" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\vorelan-server.exe"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" $0

  ; The shortcuts start the server in its data folder.
  SetOutPath "$DataDir"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\vorelan-server.exe" '-C "$DataDir"'
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Data folder.lnk" "$DataDir"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
SectionEnd

Section "Start with Windows" SecAutostart
  ; When anyone logs on to this PC: the server shows its windows on the
  ; desktop of whoever is at the counter.
  SetOutPath "$DataDir"
  CreateShortcut "$SMSTARTUP\${PRODUCT}.lnk" "$INSTDIR\vorelan-server.exe" '-C "$DataDir"'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "vorelan-server and vorelan-client, the Start-menu entries and the uninstaller."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "Starts the server, with its windows, each time someone logs on to this PC."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; A first install makes the data folder with an empty catalogue; a folder
; that has a Data\ already is left exactly as it is (its catalogue missing
; is a fault for the server to report, not one to paper over with an empty
; catalogue).
Function PrepareDataFolder
  ${If} ${FileExists} "$DataDir\Data\*.*"
    DetailPrint "Keeping the data in $DataDir"
    Return
  ${EndIf}
  CreateDirectory "$DataDir"
  nsExec::ExecToLog '"$INSTDIR\vorelan-server.exe" -C "$DataDir" --init'
  Pop $0
  ${If} $0 != 0
    DetailPrint "vorelan-server --init failed in $DataDir ($0)"
    MessageBox MB_ICONEXCLAMATION|MB_OK "The data folder $DataDir could not be prepared (vorelan-server --init: $0). Run it again from a command prompt to see why." /SD IDOK
    SetErrorLevel 2
    Return
  ${EndIf}
  ; The server runs as the user at the counter, not as the administrator who
  ; installed it: the users of this PC may change the data (the SID of the
  ; built-in Users group, whatever the language of Windows).
  nsExec::ExecToLog 'icacls "$DataDir" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  ${If} $0 != 0
    DetailPrint "Could not let the users of this PC change $DataDir ($0)"
  ${EndIf}
FunctionEnd

Function StartServer
  SetOutPath "$DataDir"
  Exec '"$INSTDIR\vorelan-server.exe" -C "$DataDir"'
FunctionEnd

Function .onInit
  SetRegView 64
  ; The Start menu, the Startup folder and %ProgramData% of all users.
  SetShellVarContext all
  ; An upgrade keeps the data folder it had.
  ReadRegStr $DataDir HKLM "${REGKEY}" "DataDir"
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
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART=" $R1
  ${IfNot} ${Errors}
  ${AndIf} $R1 == "0"
    SectionSetFlags ${SecAutostart} 0
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  ReadRegStr $DataDir HKLM "${REGKEY}" "DataDir"
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Data folder.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\vorelan-server.exe"
  Delete "$INSTDIR\vorelan-client.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; Only if empty: whatever else someone put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTKEY}"
  DeleteRegKey HKLM "${REGKEY}"
  ${If} $DataDir != ""
    DetailPrint "The data in $DataDir is kept."
  ${EndIf}
SectionEnd
