; The per-user installer of Quorvel. scripts/package runs makensis with:
;   /DVERSION=1.0.0.1 /DVERSION4=1.0.0.1 /DSTAGE=<folder of the release files> /DICON=<quorvel.ico>
;   /DOUTFILE=<setup.exe> [/DSIGN_UNINSTALLER=<command that signs %1 in place>]
; No elevation: everything goes to the user's own folders and registry.
; A 64-bit installer for a 64-bit program: it runs where Quorvel runs, and nowhere else.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Quorvel"
!define PUBLISHER "Brevisco"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SYNCHRONIZE 0x00100000

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
!ifdef SIGN_UNINSTALLER
!uninstfinalize '${SIGN_UNINSTALLER}'
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program's languages. The installer takes the one of the user's Windows interface language,
; English (the first) when Windows speaks another.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Korean"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Italian"

LangString StillRunning ${LANG_ENGLISH} "Quorvel is still running (a recording, perhaps). Stop it and choose Retry, or Cancel."
LangString StillRunning ${LANG_KOREAN} "Quorvel이 아직 실행 중입니다(녹화 중일 수 있습니다). 종료한 뒤 다시 시도를 누르거나 취소하십시오."
LangString StillRunning ${LANG_JAPANESE} "Quorvel はまだ実行中です (録画中かもしれません)。終了してから [再試行] を、または [キャンセル] を選んでください。"
LangString StillRunning ${LANG_SIMPCHINESE} "Quorvel 仍在运行(可能正在录制)。请将其关闭后选择“重试”,或选择“取消”。"
LangString StillRunning ${LANG_RUSSIAN} "Quorvel всё ещё работает (возможно, идёт запись). Закройте его и нажмите «Повтор» или «Отмена»."
LangString StillRunning ${LANG_FRENCH} "Quorvel est toujours en cours d'exécution (un enregistrement, peut-être). Fermez-le puis choisissez Réessayer, ou Annuler."
LangString StillRunning ${LANG_ITALIAN} "Quorvel è ancora in esecuzione (forse una registrazione). Chiudilo e scegli Riprova, oppure Annulla."

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}"

; Asks a running copy to quit with the program's own "/uninst" (it ends a copy wherever it was
; started from), then waits for its process to be gone: the instance's mutex lives exactly as long
; as it. A copy that stays (one that is recording refuses to quit) is reported; silent: the setup fails.
!macro CLOSE_RUNNING un
Function ${un}CloseRunning
  Exch $0  ; the quorvel.exe to run with /uninst
  Push $1
  Push $2
  retry:
  ${If} ${FileExists} $0
    ExecWait '"$0" /uninst'
  ${EndIf}
  StrCpy $2 0
  ${Do}
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "QuorvelMutex") p .r1'
    ${If} $1 P= 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
    IntOp $2 $2 + 1
    ${If} $2 >= 100
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY retry
      SetErrorLevel 3
      Quit
    ${EndIf}
    Sleep 100
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."

; The mutex goes before the process does: the program file can stay locked for a moment after it.
; Waits up to 10 s until the file is gone or can be written.
!macro WAIT_UNLOCKED un
Function ${un}WaitUnlocked
  Exch $0  ; the file
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    ${IfNot} ${FileExists} $0
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $1 $0 a
    ${IfNot} ${Errors}
      FileClose $1
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
    ${If} $2 >= 100
      ${Break}
    ${EndIf}
    Sleep 100
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro WAIT_UNLOCKED ""
!insertmacro WAIT_UNLOCKED "un."

Section "Quorvel" SecMain
  SectionIn RO
  ; The new program closes the old one, so an upgrade replaces files no process holds.
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "${STAGE}\quorvel.exe"
  Push "$PLUGINSDIR\quorvel.exe"
  Call CloseRunning
  Push "$INSTDIR\quorvel.exe"
  Call WaitUnlocked

  SetOutPath "$INSTDIR"
  File "${STAGE}\quorvel.exe"
  File "${STAGE}\qvctl.exe"
  File "${STAGE}\libwebp.dll"
  File "${STAGE}\ffmpeg.exe"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\licenses"
  File "${STAGE}\licenses\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quorvel.exe" "" "$INSTDIR\quorvel.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvel.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; Start with Windows on, and the program running from its new place.
  Exec '"$INSTDIR\quorvel.exe" /inst'
SectionEnd

; Removes what the setup made and the autostart value; the user's settings
; (HKCU\Software\Brevisco\Quorvel) and captures stay.
Section "Uninstall"
  Push "$INSTDIR\quorvel.exe"
  Call un.CloseRunning
  Push "$INSTDIR\quorvel.exe"
  Call un.WaitUnlocked

  Delete "$INSTDIR\quorvel.exe"
  Delete "$INSTDIR\qvctl.exe"
  Delete "$INSTDIR\libwebp.dll"
  Delete "$INSTDIR\ffmpeg.exe"
  Delete "$INSTDIR\README.txt"
  RMDir /r "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: anything the user put there stays.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
