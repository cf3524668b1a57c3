# The Windows installer, built with Debian's NSIS: motor-panel-setup-VERSION.exe in the build
# folder, holding stripped copies of motor-panel.exe and (when it is built) motorctl.exe.
find_program(MOTOR_PANEL_MAKENSIS NAMES makensis REQUIRED)
find_program(MOTOR_PANEL_STRIP NAMES x86_64-w64-mingw32-strip REQUIRED)

set(MOTOR_PANEL_SETUP ${CMAKE_BINARY_DIR}/motor-panel-setup-${PROJECT_VERSION}.exe)
set(stage ${CMAKE_BINARY_DIR}/installer)
set(nsi ${PROJECT_SOURCE_DIR}/data/windows/motor-panel.nsi)
set(stage_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${MOTOR_PANEL_STRIP} -o ${stage}/motor-panel.exe $<TARGET_FILE:motor_panel_app>)
set(defines -DVERSION=${PROJECT_VERSION} -DPANEL_EXE=${stage}/motor-panel.exe
            -DOUTFILE=${MOTOR_PANEL_SETUP})
set(programs motor_panel_app)
if(TARGET motorctl)
    list(APPEND stage_commands
         COMMAND ${MOTOR_PANEL_STRIP} -o ${stage}/motorctl.exe $<TARGET_FILE:motorctl>)
    list(APPEND defines -DMOTORCTL_EXE=${stage}/motorctl.exe)
    list(APPEND programs motorctl)
endif()
add_custom_command(
    OUTPUT ${MOTOR_PANEL_SETUP}
    ${stage_commands}
    COMMAND ${MOTOR_PANEL_MAKENSIS} -V2 -INPUTCHARSET UTF8 ${defines} ${nsi}
    DEPENDS ${nsi} ${programs}
    COMMENT "Building the installer motor-panel-setup-${PROJECT_VERSION}.exe"
    VERBATIM)
add_custom_target(windows_installer ALL DEPENDS ${MOTOR_PANEL_SETUP})
