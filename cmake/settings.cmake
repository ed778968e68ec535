# Build settings of the product, compiled into the program
# (app/platform/build_settings.cpp.in).
#
# A development build (ORVEK_DEVELOPMENT) defaults to the development server on
# loopback and to a development release key made in the build folder. Any other
# build has no defaults for them: it must be given https origins, the
# company's release public key and the digest of the update helper that its
# setup ships, or the configure stops here.

# The Win32 host alone, against the test engine, compiles no setting.
if(ORVEK_WIN32_HOST_ONLY)
    return()
endif()

set(_orvek_request_default "")
set(_orvek_website_default "")
set(_orvek_nominatim_default "")
set(_orvek_rustdesk_default "")
set(_orvek_dev_key "")
if(ORVEK_DEVELOPMENT)
    set(ORVEK_DEV_KEY_DIR "${CMAKE_BINARY_DIR}/devkeys")
    # The key is made with POSIX tools (sh, openssl, perl); a machine without
    # them takes a given key instead.
    if(NOT EXISTS "${ORVEK_DEV_KEY_DIR}/release-dev.xml" AND CMAKE_HOST_UNIX)
        execute_process(
            COMMAND "${CMAKE_SOURCE_DIR}/tools/devkeys/make-dev-key" "${ORVEK_DEV_KEY_DIR}"
            RESULT_VARIABLE _orvek_key_result)
        if(NOT _orvek_key_result EQUAL 0)
            message(FATAL_ERROR "Could not make the development release key")
        endif()
    endif()
    if(EXISTS "${ORVEK_DEV_KEY_DIR}/release-dev.xml")
        file(READ "${ORVEK_DEV_KEY_DIR}/release-dev.xml" _orvek_dev_key)
    elseif("${ORVEK_RELEASE_PUBLIC_KEY_FILE}" STREQUAL "")
        message(FATAL_ERROR
            "A development build needs a development release key: give "
            "ORVEK_RELEASE_PUBLIC_KEY_FILE, or make one on a Linux machine with "
            "tools/devkeys/make-dev-key DIR and copy DIR/release-dev.xml to "
            "${ORVEK_DEV_KEY_DIR}/release-dev.xml.")
    endif()
    set(_orvek_request_default "http://127.0.0.1:18080")
    set(_orvek_website_default "http://127.0.0.1:18081")
    set(_orvek_nominatim_default "http://127.0.0.1:18080")
    set(_orvek_rustdesk_default "127.0.0.1")
endif()

# A setting whose default exists only in a development build. A folder that
# was configured for release first gets the development value back when the
# setting was left empty.
function(orvek_setting name default doc)
    set(${name} "${default}" CACHE STRING "${doc}")
    if(ORVEK_DEVELOPMENT AND "$CACHE{${name}}" STREQUAL "")
        set(${name} "${default}" CACHE STRING "${doc}" FORCE)
    endif()
endfunction()

orvek_setting(ORVEK_REQUEST_ORIGIN "${_orvek_request_default}"
    "Origin of the request server (https:// in a release build)")
orvek_setting(ORVEK_WEBSITE_ORIGIN "${_orvek_website_default}"
    "Origin of the public website (https:// in a release build)")
orvek_setting(ORVEK_RUSTDESK_HOST "${_orvek_rustdesk_default}"
    "Host name of the company's RustDesk server")
set(ORVEK_RUSTDESK_ID_PORT "21116" CACHE STRING "TCP port of the RustDesk ID server")
set(ORVEK_RUSTDESK_RELAY_PORT "21117" CACHE STRING "TCP port of the RustDesk relay")
foreach(_orvek_port ORVEK_RUSTDESK_ID_PORT ORVEK_RUSTDESK_RELAY_PORT)
    if(NOT "${${_orvek_port}}" MATCHES "^[1-9][0-9]*$" OR "${${_orvek_port}}" GREATER 65535)
        message(FATAL_ERROR "${_orvek_port} must be a TCP port (1 to 65535)")
    endif()
endforeach()
orvek_setting(ORVEK_RELEASE_PUBLIC_KEY_XML "${_orvek_dev_key}"
    "Release public key as an RSAKeyValue XML text (or give ORVEK_RELEASE_PUBLIC_KEY_FILE)")
set(ORVEK_RELEASE_PUBLIC_KEY_FILE "" CACHE FILEPATH
    "File holding the release public key as an RSAKeyValue XML text")
set(ORVEK_UPDATE_HELPER_SHA256 "" CACHE STRING
    "Expected SHA-256 (hex) of the installation's update helper")
# A development build expects the stand-in update helper that make-tree
# installs, unless it is given another digest; a change of that file
# configures again.
if(ORVEK_DEVELOPMENT AND "$CACHE{ORVEK_UPDATE_HELPER_SHA256}" STREQUAL "")
    set(_orvek_stand_in_helper "${CMAKE_SOURCE_DIR}/tools/winstubs/OrvekUpdateControl.ps1")
    file(SHA256 "${_orvek_stand_in_helper}" ORVEK_UPDATE_HELPER_SHA256)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${_orvek_stand_in_helper}")
endif()
orvek_setting(ORVEK_NOMINATIM_BASE "${_orvek_nominatim_default}"
    "Base address of the reverse-geocoding service (https:// in a release build)")
set(ORVEK_2GIS_LOCATION_BASE "https://2gis.kz/geo/" CACHE STRING
    "Base of the 2GIS location page; longitude,latitude follow")
set(ORVEK_2GIS_SEARCH_LINK "https://2gis.kz/almaty/search/ORVEK" CACHE STRING
    "2GIS search page of the shop's address")
set(ORVEK_COMPANY_PHONE_DISPLAY "+7 727 355 00 00" CACHE STRING "Company phone, display form")
set(ORVEK_COMPANY_PHONE_DIAL "+77273550000" CACHE STRING "Company phone, dialling form")
set(ORVEK_COMPANY_EMAIL "service@orvek.kz" CACHE STRING "Company e-mail address")
set(ORVEK_SHOP_ADDRESS "г. Алматы, ул. Жибек Жолы, 50" CACHE STRING
    "Shop's postal address on one line")

# Every problem at once, so that one configure shows all that is missing.
set(_orvek_problems "")

# The key compiled in: the file's text when a file is given, else the XML text.
string(STRIP "${ORVEK_RELEASE_PUBLIC_KEY_XML}" ORVEK_RELEASE_PUBLIC_KEY)
set(_orvek_key_problem FALSE)
if(NOT ORVEK_RELEASE_PUBLIC_KEY_FILE STREQUAL "" AND (NOT EXISTS "${ORVEK_RELEASE_PUBLIC_KEY_FILE}"
   OR IS_DIRECTORY "${ORVEK_RELEASE_PUBLIC_KEY_FILE}"))
    string(APPEND _orvek_problems "\n  ORVEK_RELEASE_PUBLIC_KEY_FILE names no file: "
           "${ORVEK_RELEASE_PUBLIC_KEY_FILE}\n  It must hold the company's release public key "
           "as an RSAKeyValue XML text.")
    set(_orvek_key_problem TRUE)
    set(ORVEK_RELEASE_PUBLIC_KEY "")
elseif(NOT ORVEK_RELEASE_PUBLIC_KEY_FILE STREQUAL "")
    file(READ "${ORVEK_RELEASE_PUBLIC_KEY_FILE}" _orvek_file_key)
    string(STRIP "${_orvek_file_key}" _orvek_file_key)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${ORVEK_RELEASE_PUBLIC_KEY_FILE}")
    # In a development build the XML variable holds the development key,
    # which a given file replaces.
    if(NOT ORVEK_DEVELOPMENT AND NOT ORVEK_RELEASE_PUBLIC_KEY STREQUAL ""
       AND NOT ORVEK_RELEASE_PUBLIC_KEY STREQUAL _orvek_file_key)
        string(APPEND _orvek_problems "\n  ORVEK_RELEASE_PUBLIC_KEY_FILE and "
               "ORVEK_RELEASE_PUBLIC_KEY_XML give two different release keys; give only one.")
        set(_orvek_key_problem TRUE)
    endif()
    set(ORVEK_RELEASE_PUBLIC_KEY "${_orvek_file_key}")
endif()

if(NOT ORVEK_DEVELOPMENT)
    foreach(_name ORVEK_REQUEST_ORIGIN ORVEK_WEBSITE_ORIGIN)
        if(NOT "${${_name}}" MATCHES "^https://[^/?#@ \t\r\n]+/?$")
            string(APPEND _orvek_problems "\n  ${_name} is \"${${_name}}\": "
                   "it must be an https:// origin (scheme and host, no path).")
        endif()
    endforeach()
    if(NOT ORVEK_NOMINATIM_BASE MATCHES "^https://[^/?#@ \t\r\n]+(/[^?# \t\r\n]*)?$")
        string(APPEND _orvek_problems "\n  ORVEK_NOMINATIM_BASE is \"${ORVEK_NOMINATIM_BASE}\": "
               "it must be an https:// address.")
    endif()
    if(ORVEK_RUSTDESK_HOST STREQUAL "" OR ORVEK_RUSTDESK_HOST MATCHES
       "^(127\\.[0-9.]+|localhost|::1|\\[::1\\])$")
        string(APPEND _orvek_problems "\n  ORVEK_RUSTDESK_HOST is \"${ORVEK_RUSTDESK_HOST}\": "
               "it must be the company's RustDesk server.")
    endif()

    # The digest of the helper that the setup ships: without it every
    # "Обновить" fails, and a required release would lock every page.
    string(LENGTH "${ORVEK_UPDATE_HELPER_SHA256}" _orvek_digest_length)
    if(NOT ORVEK_UPDATE_HELPER_SHA256 MATCHES "^[0-9A-Fa-f]+$" OR NOT _orvek_digest_length EQUAL 64)
        string(APPEND _orvek_problems "\n  ORVEK_UPDATE_HELPER_SHA256 is \"${ORVEK_UPDATE_HELPER_SHA256}\": "
               "it must be the SHA-256 (64 hexadecimal digits) of the setup's "
               "updater\\OrvekUpdateControl.ps1.")
    endif()

    if(_orvek_key_problem)
        # Told above.
    elseif(ORVEK_RELEASE_PUBLIC_KEY STREQUAL "")
        string(APPEND _orvek_problems "\n  No release public key: give ORVEK_RELEASE_PUBLIC_KEY_FILE "
               "(a file with the RSAKeyValue XML text) or ORVEK_RELEASE_PUBLIC_KEY_XML.")
    else()
        # Development keys made in this source tree's build folders are read
        # only to be refused.
        file(GLOB _orvek_dev_keys "${CMAKE_BINARY_DIR}/devkeys/release-dev.xml"
             "${CMAKE_SOURCE_DIR}/build*/devkeys/release-dev.xml")
        foreach(_dev_key_file IN LISTS _orvek_dev_keys)
            file(READ "${_dev_key_file}" _orvek_dev_key)
            string(STRIP "${_orvek_dev_key}" _orvek_dev_key)
            if(ORVEK_RELEASE_PUBLIC_KEY STREQUAL _orvek_dev_key)
                string(APPEND _orvek_problems "\n  The release public key is the development key "
                       "of ${_dev_key_file}: a release build needs the company's release key.")
                break()
            endif()
        endforeach()
        # 3072 bits: a Modulus of 512 Base64 characters; exponent 65537.
        set(_ws "[ \t\r\n]*")
        set(_orvek_key_form "^<RSAKeyValue>${_ws}<Modulus>([A-Za-z0-9+/]+)</Modulus>${_ws}")
        string(APPEND _orvek_key_form "<Exponent>AQAB</Exponent>${_ws}</RSAKeyValue>$")
        set(_orvek_modulus_length 0)
        if(ORVEK_RELEASE_PUBLIC_KEY MATCHES "${_orvek_key_form}")
            string(LENGTH "${CMAKE_MATCH_1}" _orvek_modulus_length)
        endif()
        if(NOT _orvek_modulus_length EQUAL 512)
            string(APPEND _orvek_problems "\n  The release public key is not an RSAKeyValue XML "
                   "text of a 3072-bit key (a Modulus of 512 Base64 characters, Exponent AQAB).")
        endif()
    endif()

    if(NOT _orvek_problems STREQUAL "")
        message(FATAL_ERROR
            "A release build (ORVEK_DEVELOPMENT is OFF) needs the company's settings:"
            "${_orvek_problems}\n"
            "See the release preset in CMakePresets.json; for a development build use the "
            "dev or test preset.")
    endif()
elseif(NOT _orvek_problems STREQUAL "")
    message(FATAL_ERROR "Build settings:${_orvek_problems}")
endif()
# The helper's digest is compared in upper case.
string(TOUPPER "${ORVEK_UPDATE_HELPER_SHA256}" ORVEK_UPDATE_HELPER_SHA256)
