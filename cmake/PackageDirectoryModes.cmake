# Run by CPack on its staging tree before it builds the package: every directory becomes 0755.
# Directories made by an install get the builder's umask (mkdir applies it to any mode asked
# for), and a 0700 /usr in a package would lock everyone but root out of the system.
file(GLOB_RECURSE directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS directories ITEMS "${CPACK_TEMPORARY_DIRECTORY}")
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
        file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                   GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endforeach()
