# The installed layout, for one user (`cmake --install <build> --prefix ~/.local`):
#   <prefix>/share/tessarind/          the program folder: the programs, the parked
#                                      encryptor, the help, the icon, and the store once the
#                                      program has run (in the user's data folder, where no
#                                      build removes it)
#   <prefix>/bin/<command>             a link to a program in that folder
#   <prefix>/share/applications/, share/icons/hicolor/, share/metainfo/   the desktop's entry
# The programs find their folder through the link, so every one of them must lie in it.
include(GNUInstallDirs)
set(TESSARIND_INSTALL_FOLDER "${CMAKE_INSTALL_DATADIR}/tessarind")
# The id of the desktop entry and the metainfo, and the name the window gives the desktop
# (Wayland's app id), so that a dock ties the running window to its entry.
set(TESSARIND_DESKTOP_ID "org.example.Tessarind" CACHE STRING
    "The desktop entry's id (reverse domain name), also the window's app id")

# Before any file is installed: a prefix the user cannot write ends the install with a word
# on why, instead of a half-installed tree.
install(CODE [[
    set(tessarind_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/tessarind")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${tessarind_folder}"
                    RESULT_VARIABLE tessarind_made OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${tessarind_folder}/.install-check"
                    RESULT_VARIABLE tessarind_touched OUTPUT_QUIET ERROR_QUIET)
    file(REMOVE "${tessarind_folder}/.install-check")
    if(NOT tessarind_made EQUAL 0 OR NOT tessarind_touched EQUAL 0)
        message(FATAL_ERROR "Tessarind is installed per user, into a folder you own, and "
                "cannot write to ${CMAKE_INSTALL_PREFIX}.\nInstall it with: cmake --install "
                "<build folder> --prefix ~/.local")
    endif()
]])

# Everything the install needs built, and no test: `cmake --build <build> --target
# tessarind_programs` before `cmake --install` (as scripts/run does).
add_custom_target(tessarind_programs)

# tessarind_install_program(<target> [COMMAND <name>])
# Installs a program into the program folder and, with COMMAND, links <prefix>/bin/<name>
# to it. Installing again replaces the program and the link.
function(tessarind_install_program target)
    cmake_parse_arguments(ARG "" "COMMAND" "" ${ARGN})
    add_dependencies(tessarind_programs ${target})
    install(TARGETS ${target} RUNTIME DESTINATION ${TESSARIND_INSTALL_FOLDER})
    if(ARG_COMMAND)
        # Relative, so that the prefix can move as a whole.
        file(RELATIVE_PATH folder_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${TESSARIND_INSTALL_FOLDER}")
        install(CODE "
            set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${ARG_COMMAND}\")
            file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
            message(STATUS \"Linking: \${link}\")
            file(CREATE_LINK \"${folder_from_bin}/$<TARGET_FILE_NAME:${target}>\" \"\${link}\" SYMBOLIC)
        ")
    endif()
endfunction()

# tessarind_install_into_program_folder(<files...>)
function(tessarind_install_into_program_folder)
    install(FILES ${ARGN} DESTINATION ${TESSARIND_INSTALL_FOLDER})
endfunction()
