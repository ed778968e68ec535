# Writes the setup's list of its payload, an NSIS include, at build time:
#
#   cmake -DPAYLOAD=DIR -DOUT=FILE -P setup_file_list.cmake
#
# PAYLOAD_SIZE_KB for the uninstall entry, ORVEK_PAYLOAD_INSTALL, which
# extracts each file beside its place and puts it there (PlaceFile), and
# ORVEK_PAYLOAD_REMOVE, which deletes exactly these files and then their
# folders when empty: the uninstaller never removes what it did not install.

file(GLOB_RECURSE _files RELATIVE "${PAYLOAD}" "${PAYLOAD}/*")
list(SORT _files)
if(NOT _files)
    message(FATAL_ERROR "The setup's payload ${PAYLOAD} is empty")
endif()

set(_install "")
set(_remove "")
set(_folders "")
set(_bytes 0)
foreach(_file IN LISTS _files)
    file(SIZE "${PAYLOAD}/${_file}" _size)
    math(EXPR _bytes "${_bytes} + ${_size}")
    string(REPLACE "/" "\\" _windows "${_file}")
    get_filename_component(_folder "${_file}" DIRECTORY)
    while(NOT _folder STREQUAL "")
        list(APPEND _folders "${_folder}")
        get_filename_component(_folder "${_folder}" DIRECTORY)
    endwhile()
    string(APPEND _install
        "    File \"/oname=$INSTDIR\\${_windows}.new\" \"${PAYLOAD}/${_file}\"\n"
        "    Push \"$INSTDIR\\${_windows}\"\n"
        "    Call PlaceFile\n")
    string(APPEND _remove
        "    Delete /REBOOTOK \"$INSTDIR\\${_windows}\"\n"
        "    Delete /REBOOTOK \"$INSTDIR\\${_windows}.old\"\n")
endforeach()

list(REMOVE_DUPLICATES _folders)
set(_create "")
foreach(_folder IN LISTS _folders)
    string(REPLACE "/" "\\" _windows "${_folder}")
    string(APPEND _create "    CreateDirectory \"$INSTDIR\\${_windows}\"\n")
endforeach()
# Deepest first, so that a folder is empty when its turn comes.
list(SORT _folders ORDER DESCENDING)
foreach(_folder IN LISTS _folders)
    string(REPLACE "/" "\\" _windows "${_folder}")
    string(APPEND _remove "    RMDir /REBOOTOK \"$INSTDIR\\${_windows}\"\n")
endforeach()

math(EXPR _kilobytes "(${_bytes} + 1023) / 1024")
file(WRITE "${OUT}.tmp"
    "; Made by setup_file_list.cmake from ${PAYLOAD}\n"
    "!define PAYLOAD_SIZE_KB ${_kilobytes}\n"
    "!macro ORVEK_PAYLOAD_INSTALL\n${_create}${_install}!macroend\n"
    "!macro ORVEK_PAYLOAD_REMOVE\n${_remove}!macroend\n")
file(RENAME "${OUT}.tmp" "${OUT}")
