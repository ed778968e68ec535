# The installation folder of the Windows product, laid out as the setup lays
# it, and its zip:
#
#   ORVEK_Service.exe, the brand icon     (host/win32)
#   data\app.so                            the application library
#   Qt, libcurl and MinGW runtime DLLs beside the executable
#   platforms\, styles\, imageformats\  the Qt plug-ins the client uses
#
# Everything comes from the targets that the product links, so that what only
# the application library uses (libcurl, Qt Network) is there as well.

# What the executable and the application library load, found in their
# import tables and, from there, in those of every library they name; Qt's
# modules are the ones the whole tree is built with. System DLLs are not
# shipped; the compiler's own runtime is, and is shared by the
# host, the application library and Qt: one libstdc++ for exceptions
# and standard objects that cross those libraries.
if(MINGW)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM "windows+pe")
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL "objdump")
    find_program(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND
                 NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
endif()
install(TARGETS app RUNTIME_DEPENDENCY_SET orvek_runtime
        LIBRARY DESTINATION data RUNTIME DESTINATION data)
install(TARGETS ORVEK_Service RUNTIME_DEPENDENCY_SET orvek_runtime RUNTIME DESTINATION .)
list(TRANSFORM CMAKE_PREFIX_PATH APPEND "/bin" OUTPUT_VARIABLE _orvek_dll_folders)
install(RUNTIME_DEPENDENCY_SET orvek_runtime
    DESTINATION .
    DIRECTORIES ${_orvek_dll_folders}
    PRE_INCLUDE_REGEXES "^libcurl" "^libstdc\\+\\+" "^libgcc_s" "^libwinpthread" "^zlib"
    PRE_EXCLUDE_REGEXES ".*")
# Qt's modules by their targets: names in import tables are compared in
# lower case, and a case-sensitive build machine does not find "qt6core.dll"
# for Qt6Core.dll. QCoro needs no DLL: what the client uses of it is in its
# headers.
foreach(_module IN LISTS ORVEK_QT_MODULES)
    install(FILES "$<TARGET_FILE:Qt6::${_module}>" DESTINATION .)
endforeach()

# Plug-ins: the Windows platform, the native style, and the picture formats
# of the application's assets (JPEG) and the brand icon. No TLS back end:
# HTTPS goes through libcurl, and Qt Network only probes plain TCP ports.
set(_orvek_plugins
    "Qt6::QWindowsIntegrationPlugin\;platforms"
    "Qt6::QWindowsVistaStylePlugin\;styles"
    "Qt6::QJpegPlugin\;imageformats"
    "Qt6::QICOPlugin\;imageformats")
foreach(_plugin IN LISTS _orvek_plugins)
    list(GET _plugin 0 _target)
    list(GET _plugin 1 _folder)
    install(FILES "$<TARGET_FILE:${_target}>" DESTINATION "${_folder}")
endforeach()

# The signed installation folder, its zip and the setup.
include("${CMAKE_CURRENT_LIST_DIR}/windows_setup.cmake")
