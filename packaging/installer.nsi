; The ROLLIMAR Saver installer: one 32-bit setup program that carries the 32-
; and the 64-bit screen saver and puts the one that fits the system into its
; System32 folder, registers an uninstaller in the installed-programs list and
; can make the saver the current one. English and Japanese, chosen from the
; system's language.
; packaging/make-installer builds it (tools/release runs that):
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSCR32=... -DSCR64=... -DICON=... -DLICENSE=... -DOUTFILE=... installer.nsi
; Command line (documented in the README):
;   /S              silent
;   /CURRENT=1|0    make it the current screen saver, or not (default: on in
;                   the dialog, off when silent)
; Uninstaller: /S silent, /REMOVESETTINGS also removes the user's settings.
; Exit codes: 0 done; 2 refused or failed; 3010 done, but a running copy of
; the saver kept its file, which is replaced (or removed) when Windows
; restarts.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh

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
; Every running copy of the saver (saver, preview, options dialog) has one
; hidden application window of this class, which ends the program on
; WM_CLOSE; the saver's own window ends it too. The single-instance guard
; is the named mutex.
!define APP_WINDOW_CLASS "RollimarApplication"
!define SAVER_WINDOW_CLASS "TROLLIMARSaver"
!define GUARD_MUTEX "ROLLIMAR Saver"
; SYNCHRONIZE: enough to see whether the mutex exists.
!define SYNCHRONIZE 0x00100000
; Success, but a restart finishes the work (ERROR_SUCCESS_REBOOT_REQUIRED).
!define EXIT_RESTART_NEEDED 3010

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
; Shown with the restart choice only when the file could not be replaced.
!define MUI_FINISHPAGE_TEXT_REBOOT "$(RestartToReplace)"
!define MUI_FINISHPAGE_REBOOTLATER_DEFAULT
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT_REBOOT "$(RestartToRemove)"
!define MUI_FINISHPAGE_REBOOTLATER_DEFAULT
!insertmacro MUI_UNPAGE_FINISH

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

LangString RestartToReplace ${LANG_ENGLISH} "ROLLIMAR Saver was still running and its file could not be replaced. The new version takes its place when Windows restarts.$\r$\n$\r$\nRestart now?"
LangString RestartToReplace ${LANG_JAPANESE} "ROLLIMAR Saver が実行中だったため、ファイルを置き換えられませんでした。新しいバージョンは Windows の再起動時に置き換わります。$\r$\n$\r$\n今すぐ再起動しますか？"
LangString RestartToRemove ${LANG_ENGLISH} "ROLLIMAR Saver was still running and its file could not be removed. It is removed when Windows restarts.$\r$\n$\r$\nRestart now?"
LangString RestartToRemove ${LANG_JAPANESE} "ROLLIMAR Saver が実行中だったため、ファイルを削除できませんでした。Windows の再起動時に削除されます。$\r$\n$\r$\n今すぐ再起動しますか？"
LangString ReplaceFailed ${LANG_ENGLISH} "ROLLIMAR Saver could not be installed: its file in the System32 folder cannot be replaced, now or at the next restart."
LangString ReplaceFailed ${LANG_JAPANESE} "ROLLIMAR Saver をインストールできませんでした: System32 フォルダーのファイルを、今も再起動時にも置き換えられません。"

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

; A copy of the installed file beside it, written before the old one goes, so
; that the old one is never lost without the new one in place.
!define INCOMING "$SYSDIR\${SCR}.new"

!macro UseNativeView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

; Asks every running copy of the saver to end and waits up to five seconds
; for them to go: for their windows and for the single-instance guard, which
; a copy holds until its very end. The display settings may start a new
; preview meanwhile, so each round asks again.
!macro CloseRunningSavers un
Function ${un}CloseRunningSavers
  Push $0
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    StrCpy $1 0
    FindWindow $0 "${APP_WINDOW_CLASS}"
    ${DoWhile} $0 <> 0
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=500
      StrCpy $1 1
      FindWindow $0 "${APP_WINDOW_CLASS}" "" 0 $0
    ${Loop}
    FindWindow $0 "${SAVER_WINDOW_CLASS}"
    ${DoWhile} $0 <> 0
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=500
      StrCpy $1 1
      FindWindow $0 "${SAVER_WINDOW_CLASS}" "" 0 $0
    ${Loop}
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${GUARD_MUTEX}") p.r0'
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
      StrCpy $1 1
    ${EndIf}
    ${If} $1 = 0
    ${OrIf} $2 >= 50
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $2 $2 + 1
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro CloseRunningSavers ""
!insertmacro CloseRunningSavers "un."

; Deletes $0 (a file), trying a few times: a copy of the saver that has just
; ended may still hold its file for a moment. Sets the error flag when the
; file is still there.
!macro DeleteSoon un
Function ${un}DeleteSoon
  Push $1
  StrCpy $1 0
  ${Do}
    Delete "$0"
    ${IfNot} ${FileExists} "$0"
    ${OrIf} $1 >= 5
      ${Break}
    ${EndIf}
    Sleep 200
    IntOp $1 $1 + 1
  ${Loop}
  Pop $1
  ClearErrors
  ${If} ${FileExists} "$0"
    SetErrors
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DeleteSoon ""
!insertmacro DeleteSoon "un."

; The new file is written beside the old one; the old one then goes and the
; new one takes its name. An old file that is still held (a copy of the saver
; that would not end) is replaced when Windows restarts, which sets the
; reboot flag. The old file goes only once the new one is written.
!macro PutSaverFile source
  File "/oname=${INCOMING}" "${source}"
  StrCpy $0 "${INSTALLED}"
  Call DeleteSoon
  ${If} ${Errors}
    ClearErrors
    Rename /REBOOTOK "${INCOMING}" "${INSTALLED}"
  ${Else}
    Rename "${INCOMING}" "${INSTALLED}"
  ${EndIf}
  ${If} ${Errors}
    ${EnableX64FSRedirection}
    MessageBox MB_OK|MB_ICONSTOP "$(ReplaceFailed)" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
!macroend

Section "!$(SectionSaver)" SecSaver
  SectionIn RO
  Call CloseRunningSavers
  SetOutPath "$SYSDIR"
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    !insertmacro PutSaverFile "${SCR64}"
    ${EnableX64FSRedirection}
  ${Else}
    !insertmacro PutSaverFile "${SCR32}"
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

; Silent, a restart still to come is told by the exit code.
Function .onInstSuccess
  ${If} ${RebootFlag}
    SetErrorLevel ${EXIT_RESTART_NEEDED}
  ${EndIf}
FunctionEnd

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
  Call un.CloseRunningSavers
  ${DisableX64FSRedirection}
  GetFullPathName /SHORT $2 "${INSTALLED}"
  ; A file still held after the wait goes when Windows restarts.
  StrCpy $0 "${INSTALLED}"
  Call un.DeleteSoon
  ${If} ${Errors}
    Delete /REBOOTOK "${INSTALLED}"
  ${EndIf}
  Delete /REBOOTOK "${INCOMING}"
  ${EnableX64FSRedirection}
  ; The current-saver entry goes only while it still names our file, in the
  ; long or the short form of its path.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 != ""
    ${If} $0 == "${INSTALLED}"
    ${OrIf} $0 == $2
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

Function un.onUninstSuccess
  ${If} ${RebootFlag}
    SetErrorLevel ${EXIT_RESTART_NEEDED}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro UseNativeView
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
