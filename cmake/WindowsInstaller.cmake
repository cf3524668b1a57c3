# The Windows installer, built with Debian's NSIS: motor-panel-setup-VERSION-ARCH.exe (x64 or
# x86, as the build) in the build folder, holding stripped copies of motor-panel.exe and (when
# it is built) motorctl.exe, with the program's icon.
find_program(MOTOR_PANEL_MAKENSIS NAMES makensis REQUIRED)
find_program(MOTOR_PANEL_STRIP NAMES ${MOTOR_PANEL_MINGW_PREFIX}strip REQUIRED)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(MOTOR_PANEL_WINDOWS_ARCH x64)
else()
    set(MOTOR_PANEL_WINDOWS_ARCH x86)
endif()
set(MOTOR_PANEL_SETUP
    ${CMAKE_BINARY_DIR}/motor-panel-setup-${PROJECT_VERSION}-${MOTOR_PANEL_WINDOWS_ARCH}.exe)
set(stage ${CMAKE_BINARY_DIR}/installer)
set(nsi ${PROJECT_SOURCE_DIR}/data/windows/motor-panel.nsi)
set(product ${stage}/product.nsh)
set(stage_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${MOTOR_PANEL_STRIP} -o ${stage}/motor-panel.exe $<TARGET_FILE:motor_panel_app>)
set(programs motor_panel_app)
set(motorctl_define "")
if(TARGET motorctl)
    list(APPEND stage_commands
         COMMAND ${MOTOR_PANEL_STRIP} -o ${stage}/motorctl.exe $<TARGET_FILE:motorctl>)
    set(motorctl_define "!define MOTORCTL_EXE \"${stage}/motorctl.exe\"\n")
    list(APPEND programs motorctl)
endif()
# What the installer says about the product, from the project's own definitions (UTF-8).
file(WRITE ${product}.in
     "!define VERSION \"${PROJECT_VERSION}\"\n"
     "!define VERSION_QUAD \"${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0\"\n"
     "!define ARCH \"${MOTOR_PANEL_WINDOWS_ARCH}\"\n"
     "!define NAME_ENGLISH \"${MOTOR_PANEL_NAME_ENGLISH}\"\n"
     "!define NAME_CHINESE \"${MOTOR_PANEL_NAME_CHINESE}\"\n"
     "!define PUBLISHER \"${MOTOR_PANEL_PUBLISHER}\"\n"
     "!define APP_ICON \"${MOTOR_PANEL_WINDOWS_ICO}\"\n"
     "!define PANEL_EXE \"${stage}/motor-panel.exe\"\n"
     "!define OUTFILE \"${MOTOR_PANEL_SETUP}\"\n"
     "${motorctl_define}")
configure_file(${product}.in ${product} COPYONLY)
add_custom_command(
    OUTPUT ${MOTOR_PANEL_SETUP}
    ${stage_commands}
    COMMAND ${MOTOR_PANEL_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DPRODUCT=${product} ${nsi}
    DEPENDS ${nsi} ${product} ${MOTOR_PANEL_WINDOWS_ICO} ${programs}
    COMMENT "Building the installer ${MOTOR_PANEL_SETUP}"
    VERBATIM)
add_custom_target(windows_installer ALL DEPENDS ${MOTOR_PANEL_SETUP})
