; The Windows installer: both programs for one user, without administrator rights.
; Built by packaging/windows/package.sh, which passes:
;   VERSION   the project's version (1.2.3)
;   STAGE     the folder holding the files to install, as the zip holds them
;   OUTFILE   the installer to write
;   HOMEPAGE  the project's home page
;   ICON      the window's icon (.ico), for the installer and uninstaller too; optional
; Read as UTF-8 (makensis -INPUTCHARSET UTF8): the window's name has an accent.

Unicode true
; A 64-bit installer: the programs are 64-bit, and it cannot start where they could not run.
Target amd64-unicode
; Per user: no elevation prompt, everything under the user's own folders and HKCU.
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!define APP_NAME "Création header wave"
!define SHORTCUT "$SMPROGRAMS\${APP_NAME}.lnk"
; The entry under Settings > Apps, named like the install folder.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\wavheader"
; "Open with" for wave files: the window is offered, the user's default stays what it was.
!define APP_KEY "Software\Classes\Applications\wavheader-gui.exe"
!define WAV_OPEN_WITH "Software\Classes\.wav\OpenWithList"

Name "${APP_NAME} ${VERSION}"
OutFile "${OUTFILE}"
; The per-user counterpart of Program Files, as Windows itself names it (FOLDERID_UserProgramFiles).
InstallDir "$LOCALAPPDATA\Programs\wavheader"
; An update goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP_NAME} ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 the wavheader developers, MIT License"

!include MUI2.nsh

!define MUI_ABORTWARNING
!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\wavheader-gui.exe"
!define MUI_FINISHPAGE_RUN_TEXT "${APP_NAME}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback for a Windows in any other language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"

; Tells Explorer that file associations changed, so "Open with" shows the change at once.
!macro NotifyAssociationsChanged
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'  ; SHCNE_ASSOCCHANGED
!macroend

Section "Install"
  SetOutPath "$INSTDIR"
  File "${STAGE}/wavheader.exe"
  File "${STAGE}/wavheader-gui.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/THIRD-PARTY-NOTICES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\wavheader-gui.exe" "" "$INSTDIR\wavheader-gui.exe" 0 \
      SW_SHOWNORMAL "" "List and repair the header of wave recordings"

  WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "${APP_NAME}"
  WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\wavheader-gui.exe" "%1"'
  WriteRegStr HKCU "${APP_KEY}\SupportedTypes" ".wav" ""
  ; An empty key named after the program lists it under "Open with"; the default value of
  ; .wav itself, the user's chosen program, is never written.
  WriteRegStr HKCU "${WAV_OPEN_WITH}\wavheader-gui.exe" "" ""

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\wavheader-gui.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the wavheader developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  !insertmacro NotifyAssociationsChanged
SectionEnd

Section "Uninstall"
  ; File by file, never the whole folder: files of the user's own that landed there stay.
  Delete "$INSTDIR\wavheader.exe"
  Delete "$INSTDIR\wavheader-gui.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"

  DeleteRegKey HKCU "${APP_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Classes\Applications"
  DeleteRegKey HKCU "${WAV_OPEN_WITH}\wavheader-gui.exe"
  ; The keys above ours only when nothing else is in them: other programs' entries and the
  ; user's default program for .wav stay.
  DeleteRegKey /ifempty HKCU "${WAV_OPEN_WITH}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.wav"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  !insertmacro NotifyAssociationsChanged
SectionEnd
