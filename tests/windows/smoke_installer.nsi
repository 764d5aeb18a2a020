; A silent installer of the smoke program: proves that NSIS makes a 64-bit
; installer (Debian's makensis makes 32-bit ones unless told, which a 64-bit
; only Wine cannot run) and that it installs under Wine.
;   makensis -DPROGRAM=windows_smoke.exe -DOUTFILE=setup.exe smoke_installer.nsi
;   setup.exe /S /D=C:\vorelan-smoke
Unicode true
Target amd64-unicode
Name "Vorelan smoke"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vorelan smoke"
RequestExecutionLevel admin
SilentInstall silent

Section
  SetOutPath "$INSTDIR"
  File "/oname=windows_smoke.exe" "${PROGRAM}"
SectionEnd
