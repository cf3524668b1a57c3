# The panel program's Windows resources: the manifest, the application icon and the version.
# The icon's images are drawn from the same SVG as the Linux desktop icons, at the sizes Windows
# asks for (16 to 48 for lists, captions and the taskbar; 256, kept as PNG, for large views).
find_program(MOTOR_PANEL_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(MOTOR_PANEL_ICOTOOL icotool REQUIRED)
set(MOTOR_PANEL_WINDOWS_ICON_SIZES 16 24 32 48 256)

function(motor_panel_windows_resources target)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
    set(svg ${PROJECT_SOURCE_DIR}/data/icons/application.svg)
    set(ico ${dir}/motor-panel.ico)
    set(pngs)
    set(icotool_inputs)
    foreach(size IN LISTS MOTOR_PANEL_WINDOWS_ICON_SIZES)
        set(png ${dir}/application-${size}.png)
        add_custom_command(OUTPUT ${png}
                           COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                           COMMAND ${MOTOR_PANEL_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
                           DEPENDS ${svg} VERBATIM)
        list(APPEND pngs ${png})
        if(size GREATER_EQUAL 256)
            list(APPEND icotool_inputs --raw=${png})
        else()
            list(APPEND icotool_inputs ${png})
        endif()
    endforeach()
    add_custom_command(OUTPUT ${ico}
                       COMMAND ${MOTOR_PANEL_ICOTOOL} -c -o ${ico} ${icotool_inputs}
                       DEPENDS ${pngs}
                       COMMENT "Drawing the application icon motor-panel.ico" VERBATIM)

    set(MOTOR_PANEL_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
    set(MOTOR_PANEL_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(MOTOR_PANEL_MANIFEST_ARCH amd64)
    else()
        set(MOTOR_PANEL_MANIFEST_ARCH x86)
    endif()
    set(MOTOR_PANEL_DESCRIPTION ${PROJECT_DESCRIPTION})
    set(MOTOR_PANEL_MANIFEST ${dir}/motor-panel.manifest)
    set(MOTOR_PANEL_ICO ${ico})
    # The installer shows the same icon; test programs that build the window take the manifest.
    set(MOTOR_PANEL_WINDOWS_ICO ${ico} CACHE INTERNAL "The program's application icon")
    set(MOTOR_PANEL_WINDOWS_MANIFEST ${MOTOR_PANEL_MANIFEST} CACHE INTERNAL "The program's manifest")
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/motor-panel.manifest.in ${MOTOR_PANEL_MANIFEST} @ONLY)
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/motor-panel.rc.in ${dir}/motor-panel.rc @ONLY)
    target_sources(${target} PRIVATE ${dir}/motor-panel.rc)
    # windres does not report the files that the resources name.
    set_source_files_properties(${dir}/motor-panel.rc PROPERTIES
                                OBJECT_DEPENDS "${ico};${MOTOR_PANEL_MANIFEST}")
endfunction()
