# GoogleTest for the MinGW-w64 cross build. Debian has no MinGW build of it,
# so it is built from the sources of the googletest package, with the
# target names that find_package(GTest) gives elsewhere.
set(ORVEK_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources (Debian: googletest)")
if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory("${ORVEK_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
                     EXCLUDE_FROM_ALL SYSTEM)
    foreach(_orvek_gtest_target gtest gtest_main gmock gmock_main)
        if(NOT TARGET GTest::${_orvek_gtest_target})
            add_library(GTest::${_orvek_gtest_target} ALIAS ${_orvek_gtest_target})
        endif()
    endforeach()
endif()
set(GTest_FOUND TRUE)
