# The Debian package, built by CPack: `cmake --build --preset default --target package`.
# Dependencies come from dpkg-shlibdeps, plus what it cannot see.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${MOTOR_PANEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel for a motor controller on a serial line")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop panel that drives motor controllers on a serial line at 9600
baud: pick a port, type the motor's address and a target position, then press
a command button or its keyboard letter. Each command goes out as one six-byte
frame; the motor's replies are checked and shown. Minimised, the panel waits
in the notification area.

motor-sim, a simulated motor controller on a pseudo-terminal, lets the panel be
tried without hardware.")
set(MOTOR_PANEL_PACKAGE_MAINTAINER "motor-panel developers <motor-panel@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${MOTOR_PANEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's captions are Chinese: without a face that holds them they show as empty boxes.
# The icon theme's index lets the tray find its status icon.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei, hicolor-icon-theme")
set(CPACK_STRIP_FILES ON)
# The same modes whatever the umask of the user who builds the package: files get theirs from
# the install rules, directories from this script.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageDirectoryModes.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
