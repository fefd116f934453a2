; The ROLLIMAR Saver installer: one 32-bit setup program that carries the 32-
; and the 64-bit screen saver and puts the one that fits the system into its
; System32 folder, registers an uninstaller in the installed-programs list and
; can make the saver the current one. English and Japanese, chosen from the
; system's language.
; tools/release builds it:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSCR32=... -DSCR64=... -DICON=... -DLICENSE=... -DOUTFILE=... installer.nsi
; Command line (documented in the README):
;   /S              silent
;   /CURRENT=1|0    make it the current screen saver, or not (default: on in
;                   the dialog, off when silent)
; Uninstaller: /S silent, /REMOVESETTINGS also removes the user's settings.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "ROLLIMAR Saver"
!define PUBLISHER "tolm"
!define SCR "ROLLIMAR.scr"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SETTINGS_KEY "Software\tolm\ROLLIMAR Saver"
!define SETTINGS_PARENT "Software\tolm"
; SystemParametersInfoW: SPI_SETSCREENSAVEACTIVE, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE.
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
; Set for the architecture in .onInit; nothing to choose.
InstallDir "$PROGRAMFILES\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used when the system's is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString SectionSaver ${LANG_ENGLISH} "ROLLIMAR Saver (required)"
LangString SectionSaver ${LANG_JAPANESE} "ROLLIMAR Saver (必須)"
LangString SectionCurrent ${LANG_ENGLISH} "Make it the current screen saver"
LangString SectionCurrent ${LANG_JAPANESE} "現在のスクリーン セーバーにする"
LangString SectionSettings ${LANG_ENGLISH} "Remove my settings"
LangString SectionSettings ${LANG_JAPANESE} "設定を削除する"
LangString BadCurrent ${LANG_ENGLISH} "Unknown value for /CURRENT: use /CURRENT=1 or /CURRENT=0."
LangString BadCurrent ${LANG_JAPANESE} "/CURRENT の値が正しくありません。/CURRENT=1 または /CURRENT=0 を指定してください。"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}"

; The installed file, as every program on the system names it: $SYSDIR is
; System32 also for this 32-bit program on 64-bit Windows, where the file
; system redirection is off while the file is written or removed.
!define INSTALLED "$SYSDIR\${SCR}"

!macro UseNativeView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

Section "!$(SectionSaver)" SecSaver
  SectionIn RO
  SetOutPath "$SYSDIR"
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    File "/oname=${SCR}" "${SCR64}"
    ${EnableX64FSRedirection}
  ${Else}
    File "/oname=${SCR}" "${SCR32}"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "${INSTALLED},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB: the screen saver and the folder with the uninstaller.
  ${If} ${RunningX64}
    StrCpy $0 ${SCR64_KIB}
  ${Else}
    StrCpy $0 ${SCR32_KIB}
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $1 $2 $3
  IntOp $0 $0 + $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SectionCurrent)" SecCurrent
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "${INSTALLED}"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Tells the running system, as the display settings do.
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})'
SectionEnd

Function .onInit
  !insertmacro UseNativeView
  ; The space needed is that of the one build that gets installed.
  ${If} ${RunningX64}
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    SectionSetSize ${SecSaver} ${SCR64_KIB}
  ${Else}
    SectionSetSize ${SecSaver} ${SCR32_KIB}
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CURRENT=" $1
  ${If} ${Errors}
    ${If} ${Silent}
      !insertmacro UnselectSection ${SecCurrent}
    ${EndIf}
  ${ElseIf} $1 == "1"
    !insertmacro SelectSection ${SecCurrent}
  ${ElseIf} $1 == "0"
    !insertmacro UnselectSection ${SecCurrent}
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "$(BadCurrent)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Section "-un.Saver"
  ; The current-saver entry goes only while it still names our file, in the
  ; long or the short form of its path.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${DisableX64FSRedirection}
  GetFullPathName /SHORT $1 "${INSTALLED}"
  Delete "${INSTALLED}"
  ${EnableX64FSRedirection}
  ${If} $0 != ""
    ${If} $0 == "${INSTALLED}"
    ${OrIf} $0 == $1
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.$(SectionSettings)" UnSecSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${SETTINGS_PARENT}"
SectionEnd

Function un.onInit
  !insertmacro UseNativeView
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
