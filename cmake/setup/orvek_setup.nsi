; The setup of ORVEK Service: ORVEK_Service_Setup.exe (cmake/windows_setup.cmake
; builds it with makensis). Defined on makensis's command line:
;
;   VERSION      the product version, "1.0.28"
;   BUILD        the build number, 29
;   FILE_LIST    the payload's generated list (setup_file_list.cmake)
;   ICON         the brand icon file
;   OUT_FILE     the setup to write
;   SIGN         optional: the command that signs a file given as %1
;
; Per machine, into the 64-bit Program Files; the Start menu and desktop
; shortcuts are for all users, and so is the start at logon. /S installs
; without a window: exit code 0 is success, any other a failure.

Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "${FILE_LIST}"

!define PRODUCT "ORVEK Service"
!define PUBLISHER "ORVEK"
!define EXECUTABLE "ORVEK_Service.exe"
!define BRAND_ICON "orvek_service_brand_20261102.ico"
!define SHORTCUT "ORVEK Service.lnk"
!define START_MENU_FOLDER "ORVEK"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ORVEK Service"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; What the host knows of itself (host/win32): its main window, the private
; quit request it answers and the mutex it holds for its whole life in a
; session.
!define HOST_WINDOW_CLASS "APP_HOST_WIN32_WINDOW"
!define HOST_WINDOW_TITLE "ORVEK Service"
!define HOST_QUIT_MESSAGE 0xCD5A
!define HOST_MUTEX "Local\ORVEK_Service_Single_Instance"
; The host's switch for the start at logon: no first show of the window.
!define BACKGROUND_SWITCH "--background"

!ifdef SIGN
!finalize '${SIGN}' = 0
!uninstfinalize '${SIGN}' = 0
!endif

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PUBLISHER}"
VIProductVersion "${VERSION}.${BUILD}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}.${BUILD}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Russian.nlf"

Var restartProgram

; Asks the program running in this session to quit through its private
; message and waits until it has ended (its mutex is gone); $restartProgram
; is 1 when there was one. Instances in other sessions cannot be reached:
; their files are replaced at the next restart.
!macro QUIT_RUNNING_PROGRAM UN
Function ${UN}QuitRunningProgram
    Push $0
    Push $1
    StrCpy $restartProgram 0
    StrCpy $1 0
    ask:
        FindWindow $0 "${HOST_WINDOW_CLASS}" "${HOST_WINDOW_TITLE}"
        StrCmp $0 0 wait_end
        StrCpy $restartProgram 1
        DetailPrint "Closing the running ${PRODUCT}"
        SendMessage $0 ${HOST_QUIT_MESSAGE} 0 0 /TIMEOUT=5000
        IntOp $1 $1 + 1
        IntCmp $1 60 wait_end
        Sleep 250
        Goto ask
    wait_end:
        StrCpy $1 0
    wait:
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${HOST_MUTEX}") p .r0'
        StrCmp $0 0 done
        System::Call 'kernel32::CloseHandle(p r0)'
        IntOp $1 $1 + 1
        IntCmp $1 120 done
        Sleep 250
        Goto wait
    done:
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro QUIT_RUNNING_PROGRAM ""
!insertmacro QUIT_RUNNING_PROGRAM "un."

; Puts the extracted "<file>.new" in the place of <file>. A file held by a
; running program (another session's) is moved aside and deleted at the next
; restart; one that cannot even be moved is replaced at the next restart.
Function PlaceFile
    Exch $0
    Delete "$0.old"
    ClearErrors
    Delete "$0"
    IfErrors 0 place
    ClearErrors
    Rename "$0" "$0.old"
    IfErrors later
    Delete /REBOOTOK "$0.old"
    place:
        ClearErrors
        Rename "$0.new" "$0"
        IfErrors later done
    later:
        ClearErrors
        Rename /REBOOTOK "$0.new" "$0"
        IfErrors 0 done
        DetailPrint "Cannot place $0"
        SetErrorLevel 2
        Abort
    done:
    Pop $0
FunctionEnd

; The program again for the user whose instance was closed. Through Explorer,
; so that it runs with the user's own rights and not the setup's.
Function StartProgramAgain
    StrCmp $restartProgram 1 0 done
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${EXECUTABLE}"'
    done:
FunctionEnd

; Writing Program Files and HKLM needs an administrator; where Windows did
; not raise the setup to one, it stops before changing anything (exit code
; 740, "elevation required").
!macro REQUIRE_ADMINISTRATOR
    UserInfo::GetAccountType
    Pop $0
    StrCmp $0 "Admin" +4
    MessageBox MB_ICONSTOP "Для установки ORVEK Service нужны права администратора." /SD IDOK
    SetErrorLevel 740
    Quit
!macroend

Function .onInit
    !insertmacro REQUIRE_ADMINISTRATOR
    SetShellVarContext all
    SetRegView 64
    SetErrorLevel 0
FunctionEnd

Function .onInstFailed
    SetErrorLevel 2
FunctionEnd

Section "${PRODUCT}"
    SetOutPath "$INSTDIR"
    Call QuitRunningProgram
    !insertmacro ORVEK_PAYLOAD_INSTALL
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; Plain shortcuts: the program gives them its brand icon itself.
    CreateDirectory "$SMPROGRAMS\${START_MENU_FOLDER}"
    CreateShortcut "$SMPROGRAMS\${START_MENU_FOLDER}\${SHORTCUT}" "$INSTDIR\${EXECUTABLE}"
    CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\${EXECUTABLE}"

    WriteRegStr HKLM "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\${EXECUTABLE}" ${BACKGROUND_SWITCH}'

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${BRAND_ICON}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${PAYLOAD_SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    Call StartProgramAgain
SectionEnd

Function un.onInit
    !insertmacro REQUIRE_ADMINISTRATOR
    SetShellVarContext all
    SetRegView 64
    SetErrorLevel 0
FunctionEnd

; Only what the setup put there: the program's folder goes once it is empty,
; and each user's own data (identity, profile, startup log) stays.
Section "Uninstall"
    Call un.QuitRunningProgram
    !insertmacro ORVEK_PAYLOAD_REMOVE
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir /REBOOTOK "$INSTDIR"

    Delete "$SMPROGRAMS\${START_MENU_FOLDER}\${SHORTCUT}"
    RMDir "$SMPROGRAMS\${START_MENU_FOLDER}"
    Delete "$DESKTOP\${SHORTCUT}"
    DeleteRegValue HKLM "${RUN_KEY}" "${PRODUCT}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
