; The Windows installer of motor-panel, one for x64 and one for x86: the program (and motorctl
; when it is built) in the program files, a Start-menu shortcut under the name operators know
; it by, a desktop shortcut if wanted, an entry in the Apps list, and an uninstaller that
; removes what this put there. Its pages are Chinese on a Chinese system, else English.
;
; makensis -INPUTCHARSET UTF8 -DPRODUCT=product.nsh motor-panel.nsi, where product.nsh (written
; by the build) defines VERSION, VERSION_QUAD, ARCH (x64 or x86), NAME_ENGLISH, NAME_CHINESE,
; PUBLISHER, APP_ICON, PANEL_EXE, OUTFILE and, when it is built, MOTORCTL_EXE.
Unicode true
!include "${PRODUCT}"
!if "${ARCH}" == "x64"
    Target amd64-unicode
!else
    Target x86-unicode
!endif
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "x64.nsh"

!define NAME "motor-panel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define SAVED_PORT_FILE "端口列表.TXT"
; The panel's main window, found by its window class also while it is hidden in the tray.
!define PANEL_WINDOW_CLASS "MotorPanelWindow"

Name "$(PRODUCT_NAME)"
OutFile "${OUTFILE}"
!if "${ARCH}" == "x64"
    InstallDir "$PROGRAMFILES64\${NAME}"
!else
    InstallDir "$PROGRAMFILES\${NAME}"
!endif
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${APP_ICON}"
!define MUI_UNICON "${APP_ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\motor-panel.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for systems in any other language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString PRODUCT_NAME ${LANG_ENGLISH} "${NAME_ENGLISH}"
LangString PRODUCT_NAME ${LANG_SIMPCHINESE} "${NAME_CHINESE}"
LangString PROGRAM_SECTION ${LANG_ENGLISH} "Program and Start-menu shortcut"
LangString PROGRAM_SECTION ${LANG_SIMPCHINESE} "程序及开始菜单快捷方式"
LangString DESKTOP_SECTION ${LANG_ENGLISH} "Desktop shortcut"
LangString DESKTOP_SECTION ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString NEEDS_X64 ${LANG_ENGLISH} "This installer is for 64-bit Windows. Use the x86 installer on this computer."
LangString NEEDS_X64 ${LANG_SIMPCHINESE} "此安装程序用于 64 位 Windows。请在此计算机上使用 x86 安装程序。"
LangString STILL_RUNNING ${LANG_ENGLISH} "${NAME_ENGLISH} is still running. Close it, then choose Retry."
LangString STILL_RUNNING ${LANG_SIMPCHINESE} "${NAME_CHINESE}仍在运行。请关闭它，然后选择“重试”。"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${NAME_ENGLISH}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${NAME_ENGLISH} ${VERSION} setup (${ARCH})"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${NAME_CHINESE}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${NAME_CHINESE} ${VERSION} 安装程序 (${ARCH})"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "${PUBLISHER}"

; A running panel holds its program file and its port. It is asked to close as the close box
; asks it, hidden in the tray or not, so that it writes its saved port and ends; then its file
; can be replaced or removed. The panel of every user on this desktop is closed.
!macro DEFINE_CLOSE_RUNNING_PANEL PREFIX
Function ${PREFIX}CloseRunningPanel
    retry:
    StrCpy $R1 0
    ${Do}
        FindWindow $R0 "${PANEL_WINDOW_CLASS}"
        ${If} $R0 == 0
            ${Break}
        ${EndIf}
        SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
        Sleep 100
        IntOp $R1 $R1 + 1
    ${LoopUntil} $R1 >= 100
    ; The process ends a moment after its window: wait until its file may be written.
    ${Do}
        ${IfNot} ${FileExists} "$INSTDIR\motor-panel.exe"
            ${Break}
        ${EndIf}
        ClearErrors
        FileOpen $R2 "$INSTDIR\motor-panel.exe" a
        ${IfNot} ${Errors}
            FileClose $R2
            ${Break}
        ${EndIf}
        Sleep 100
        IntOp $R1 $R1 + 1
    ${LoopUntil} $R1 >= 200
    FindWindow $R0 "${PANEL_WINDOW_CLASS}"
    ${If} $R0 != 0
    ${OrIf} $R1 >= 200
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(STILL_RUNNING)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel 2
        Quit
    ${EndIf}
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_RUNNING_PANEL ""
!insertmacro DEFINE_CLOSE_RUNNING_PANEL "un."

Function .onInit
!if "${ARCH}" == "x64"
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "$(NEEDS_X64)" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    SetRegView 64
!endif
FunctionEnd

Function un.onInit
!if "${ARCH}" == "x64"
    SetRegView 64
!endif
FunctionEnd

Section "$(PROGRAM_SECTION)" program
    SectionIn RO
    SetShellVarContext all
    Call CloseRunningPanel
    SetOutPath "$INSTDIR"
    File "/oname=motor-panel.exe" "${PANEL_EXE}"
!ifdef MOTORCTL_EXE
    File "/oname=motorctl.exe" "${MOTORCTL_EXE}"
!endif
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The shortcuts' name is kept with the uninstall entry, so the uninstaller removes the
    ; shortcuts under the name they were made with, whatever the language then.
    CreateShortcut "$SMPROGRAMS\$(PRODUCT_NAME).lnk" "$INSTDIR\motor-panel.exe" "" \
        "$INSTDIR\motor-panel.exe" 0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "ShortcutName" "$(PRODUCT_NAME)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(PRODUCT_NAME)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\motor-panel.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(DESKTOP_SECTION)" desktop
    SetShellVarContext all
    CreateShortcut "$DESKTOP\$(PRODUCT_NAME).lnk" "$INSTDIR\motor-panel.exe" "" \
        "$INSTDIR\motor-panel.exe" 0
SectionEnd

; The saved port file the program wrote beside itself (where that folder was writable) goes with
; it; one in a user's %APPDATA%\motor-panel is that user's and stays.
Section "Uninstall"
    SetShellVarContext all
    Call un.CloseRunningPanel
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "ShortcutName"
    ${If} $0 != ""
        Delete "$SMPROGRAMS\$0.lnk"
        Delete "$DESKTOP\$0.lnk"
    ${EndIf}
    Delete "$INSTDIR\motor-panel.exe"
    Delete "$INSTDIR\motorctl.exe"
    Delete "$INSTDIR\${SAVED_PORT_FILE}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
