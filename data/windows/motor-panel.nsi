; The Windows installer of motor-panel: the program (and motorctl when it is built) in the
; program files, a Start-menu shortcut, and an uninstaller that removes what this put there.
; makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DPANEL_EXE=path [-DMOTORCTL_EXE=path]
;          -DOUTFILE=path motor-panel.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define NAME "motor-panel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define SAVED_PORT_FILE "端口列表.TXT"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
RequestExecutionLevel admin
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "/oname=motor-panel.exe" "${PANEL_EXE}"
!ifdef MOTORCTL_EXE
    File "/oname=motorctl.exe" "${MOTORCTL_EXE}"
!endif
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateDirectory "$SMPROGRAMS\${NAME}"
    CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\motor-panel.exe" "" \
        "$INSTDIR\motor-panel.exe" 0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\motor-panel.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The saved port file the program wrote beside itself (where that folder was writable) goes with
; it; one in a user's %APPDATA%\motor-panel is that user's and stays.
Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
    RMDir "$SMPROGRAMS\${NAME}"
    Delete "$INSTDIR\motor-panel.exe"
    Delete "$INSTDIR\motorctl.exe"
    Delete "$INSTDIR\${SAVED_PORT_FILE}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
