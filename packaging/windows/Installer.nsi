; SPDX-License-Identifier: GPL-2.0-or-later
; The installer a parent runs on Windows: for the one user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Pellarino, with a Start menu entry and an entry in Windows' list of
; installed apps. The game folder (%LOCALAPPDATA%\Pellarino, with the parent's photos and list)
; and the settings (HKCU\Software\Arvelstad\Pellarino) are the game's: installing over an older
; version and removing the game leave them, as apt does on Linux.
; scripts/package-windows.sh builds it with makensis, giving
;   VERSION  the version (four numbers)
;   STAGE    the folder the game is installed to for packaging (the zip's contents)
;   OUTFILE  the installer to write
;   ICON     the program's icon
; A 64-bit installer for the 64-bit game (it also runs where Wine has no 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellarino"
!define PUBLISHER "Arvelstad Spielwerkstatt"

Name "Pellarino"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Pellarino"
; A folder chosen before is taken again.
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
BrandingText "Pellarino ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductName" "Pellarino"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "FileDescription" "Pellarino installieren"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "GPL-2.0-or-later"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_WELCOMEPAGE_TEXT "Dieser Assistent installiert Pellarino, das Bilder-Memory für Kinder, nur für Sie: \
Administratorrechte braucht es dafür nicht.$\r$\n$\r$\nIhr Spielordner mit Ihren Fotos und der Bilderliste \
und die Einstellungen des Spiels bleiben erhalten, auch wenn Sie eine neue Fassung installieren oder das Spiel \
wieder entfernen.$\r$\n$\r$\nKlicken Sie auf Weiter, um fortzufahren."
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Pellarino.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Pellarino jetzt starten"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; What the installer puts into its folder: the launcher, the game with its libraries, the sample
; game folder, the licences. Only these go when the game is removed or replaced.
!macro RemoveProgram
  Delete "$INSTDIR\Pellarino.exe"
  RMDir /r "$INSTDIR\Programm"
  RMDir /r "$INSTDIR\Beispiel"
  RMDir /r "$INSTDIR\Lizenzen"
!macroend

Section
  SetOutPath "$INSTDIR"
  ; An older version's files go first, so none of them is left beside the new ones: only where
  ; an earlier installation left its uninstaller, never in a folder that was someone else's.
  IfFileExists "$INSTDIR\Deinstallieren.exe" 0 fresh
    !insertmacro RemoveProgram
  fresh:
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\Deinstallieren.exe"
  CreateShortCut "$SMPROGRAMS\Pellarino.lnk" "$INSTDIR\Pellarino.exe" "" "$INSTDIR\Pellarino.exe" 0

  WriteRegStr HKCU "${KEY}" "DisplayName" "Pellarino"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$\"$INSTDIR\Pellarino.exe$\",0"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" "$\"$INSTDIR\Deinstallieren.exe$\""
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" "$\"$INSTDIR\Deinstallieren.exe$\" /S"
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Pellarino.lnk"
  !insertmacro RemoveProgram
  Delete "$INSTDIR\Deinstallieren.exe"
  ; The folder goes only when nothing else is in it.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${KEY}"
SectionEnd
