# Run by `cmake --install`: writes the desktop entry with an Exec line that names the program
# where this install puts it. Needs TESSARIND_DESKTOP_ENTRY_TEMPLATE, TESSARIND_DESKTOP_ID and
# TESSARIND_INSTALL_FOLDER.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/${TESSARIND_INSTALL_FOLDER}/Tessarind")
# One Exec argument by the Desktop Entry rules: between double quotation marks, '"', '`', '$'
# and '\' escaped, '%' doubled; then the string value's own escape of '\'.
string(REPLACE "\\" "\\\\" argument "${program}")
string(REPLACE "\"" "\\\"" argument "${argument}")
string(REPLACE "`" "\\`" argument "${argument}")
string(REPLACE "$" "\\$" argument "${argument}")
string(REPLACE "%" "%%" argument "${argument}")
set(exec "\"${argument}\"")
# A menu looks for Exec's program before it undoes the doubling of '%': env, which every
# system has, starts a program whose path holds one.
if(program MATCHES "%")
    set(exec "\"/usr/bin/env\" ${exec}")
endif()
string(REPLACE "\\" "\\\\" TESSARIND_EXEC "${exec}")
# TryExec is not doubled: the entry hides once the program is gone.
string(REPLACE "\\" "\\\\" TESSARIND_TRY_EXEC "${program}")
set(entry "$ENV{DESTDIR}${prefix}/${CMAKE_INSTALL_DATADIR}/applications/${TESSARIND_DESKTOP_ID}.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${TESSARIND_DESKTOP_ENTRY_TEMPLATE}" "${entry}" @ONLY)
