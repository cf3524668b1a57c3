# ccache, when installed, with its cache outside the source tree (ccache's own default), so that
# every clone, worktree and preset on this machine reuses what another one compiled. Paths are
# hashed relative to the source directory, so clones at different places still share the cache.
option(MOTOR_PANEL_CCACHE "Compile through ccache when it is installed" ON)
find_program(MOTOR_PANEL_CCACHE_PROGRAM ccache)
if(MOTOR_PANEL_CCACHE AND MOTOR_PANEL_CCACHE_PROGRAM)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                 CCACHE_SLOPPINESS=pch_defines,time_macros ${MOTOR_PANEL_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
