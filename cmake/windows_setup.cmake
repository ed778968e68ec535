# The signed installation folder, its zip and the setup of the Windows product.
#
#   orvek_payload  the installation folder ORVEK_INSTALL_FOLDER with the
#                  company's setup scripts, every .exe, .dll and data\app.so
#                  Authenticode-signed
#   orvek_zip      ORVEK_Service-<version>.zip of it
#   orvek_setup    ORVEK_Service_Setup.exe (NSIS), signed with its uninstaller
#
# Only a release build's packages carry the product's names; a development
# build's end in "-dev".

# The company's setup scripts, which the setup installs beside the program.
set(ORVEK_SETUP_SCRIPTS
    remote/ConfigureRustDesk.ps1 desktop_info/Install.ps1 desktop_info/Uninstall.ps1
    updater/OrvekUpdateControl.ps1)
set(ORVEK_SETUP_SCRIPTS_DIR "" CACHE PATH
    "Folder holding the company's setup scripts (remote\\, desktop_info\\, updater\\)")
# The code-signing certificate: a PKCS#12 file, or a PKCS#11 token's key with
# its certificate chain. The PKCS#12 password or the token's PIN is taken from
# the environment variable ORVEK_SIGN_PASSWORD when the build runs.
set(ORVEK_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file of the code-signing certificate")
set(ORVEK_SIGN_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the code-signing token")
set(ORVEK_SIGN_PKCS11_KEY "" CACHE STRING "PKCS#11 URI of the code-signing key")
set(ORVEK_SIGN_CERTS "" CACHE FILEPATH "Code-signing certificate chain (PEM) for a PKCS#11 key")
set(ORVEK_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server (optional)")

if(ORVEK_DEVELOPMENT)
    set(ORVEK_PACKAGE_SUFFIX "-dev")
else()
    set(ORVEK_PACKAGE_SUFFIX "")
endif()
set(ORVEK_ZIP_FILE "${CMAKE_BINARY_DIR}/ORVEK_Service-${PROJECT_VERSION}${ORVEK_PACKAGE_SUFFIX}.zip")
set(ORVEK_SETUP_FILE "${CMAKE_BINARY_DIR}/ORVEK_Service_Setup${ORVEK_PACKAGE_SUFFIX}.exe")

set(_setup_problems "")

# A development build ships stand-ins of the scripts, and its update helper
# is the one whose digest it expects.
set(_scripts_dir "${ORVEK_SETUP_SCRIPTS_DIR}")
if(ORVEK_DEVELOPMENT AND _scripts_dir STREQUAL "")
    set(_scripts_dir "${CMAKE_BINARY_DIR}/setup-scripts")
    foreach(_script IN LISTS ORVEK_SETUP_SCRIPTS)
        if(_script MATCHES "OrvekUpdateControl")
            configure_file("${CMAKE_SOURCE_DIR}/tools/winstubs/OrvekUpdateControl.ps1"
                           "${_scripts_dir}/${_script}" COPYONLY)
        else()
            file(WRITE "${_scripts_dir}/${_script}"
                 "# Stand-in for the company's ${_script}; the powershell.exe stand-in does its work.\n")
        endif()
    endforeach()
endif()
if(_scripts_dir STREQUAL "")
    string(APPEND _setup_problems "\n  ORVEK_SETUP_SCRIPTS_DIR is not given: the folder of the "
           "company's setup scripts (${ORVEK_SETUP_SCRIPTS}).")
else()
    foreach(_script IN LISTS ORVEK_SETUP_SCRIPTS)
        if(NOT EXISTS "${_scripts_dir}/${_script}")
            string(APPEND _setup_problems "\n  ORVEK_SETUP_SCRIPTS_DIR has no ${_script}: ${_scripts_dir}")
        endif()
    endforeach()
    # The helper the setup ships must be the one the program trusts.
    set(_helper "${_scripts_dir}/updater/OrvekUpdateControl.ps1")
    if(EXISTS "${_helper}")
        file(SHA256 "${_helper}" _helper_digest)
        string(TOUPPER "${_helper_digest}" _helper_digest)
        if(NOT _helper_digest STREQUAL ORVEK_UPDATE_HELPER_SHA256)
            string(APPEND _setup_problems "\n  ${_helper} has the SHA-256 ${_helper_digest}, "
                   "not ORVEK_UPDATE_HELPER_SHA256 (${ORVEK_UPDATE_HELPER_SHA256}).")
        endif()
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     "${_helper}")
    endif()
endif()

# Development builds sign with a self-signed certificate made in the build
# folder, so that signing and its check run in every build.
set(_sign_environment "")
if(NOT ORVEK_SIGN_PKCS12 STREQUAL "")
    list(APPEND _sign_environment "ORVEK_SIGN_PKCS12=${ORVEK_SIGN_PKCS12}")
    if(NOT EXISTS "${ORVEK_SIGN_PKCS12}")
        string(APPEND _setup_problems "\n  ORVEK_SIGN_PKCS12 names no file: ${ORVEK_SIGN_PKCS12}")
    endif()
elseif(NOT ORVEK_SIGN_PKCS11_MODULE STREQUAL "")
    list(APPEND _sign_environment "ORVEK_SIGN_PKCS11_MODULE=${ORVEK_SIGN_PKCS11_MODULE}"
         "ORVEK_SIGN_PKCS11_KEY=${ORVEK_SIGN_PKCS11_KEY}" "ORVEK_SIGN_CERTS=${ORVEK_SIGN_CERTS}")
    if(ORVEK_SIGN_PKCS11_KEY STREQUAL "" OR NOT EXISTS "${ORVEK_SIGN_CERTS}")
        string(APPEND _setup_problems "\n  A PKCS#11 signing key needs ORVEK_SIGN_PKCS11_KEY "
               "and ORVEK_SIGN_CERTS (the certificate chain).")
    endif()
elseif(ORVEK_DEVELOPMENT)
    set(ORVEK_DEV_SIGN_CERT "${CMAKE_BINARY_DIR}/codesign/dev-codesign.pem")
    set(_dev_sign_key "${CMAKE_BINARY_DIR}/codesign/dev-codesign.key")
    if(NOT EXISTS "${ORVEK_DEV_SIGN_CERT}")
        file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/codesign")
        execute_process(
            COMMAND openssl req -x509 -newkey rsa:3072 -nodes -days 3650 -sha256
                    -subj "/CN=ORVEK Service development build" -keyout "${_dev_sign_key}"
                    -out "${ORVEK_DEV_SIGN_CERT}" -addext "keyUsage=critical,digitalSignature"
                    -addext "extendedKeyUsage=codeSigning"
            RESULT_VARIABLE _result OUTPUT_QUIET ERROR_QUIET)
        if(NOT _result EQUAL 0)
            message(FATAL_ERROR "Could not make the development code-signing certificate")
        endif()
    endif()
    list(APPEND _sign_environment "ORVEK_SIGN_CERTS=${ORVEK_DEV_SIGN_CERT}"
         "ORVEK_SIGN_KEY=${_dev_sign_key}")
else()
    string(APPEND _setup_problems "\n  No code-signing certificate: give ORVEK_SIGN_PKCS12 (its "
           "password in ORVEK_SIGN_PASSWORD when building) or ORVEK_SIGN_PKCS11_MODULE with "
           "ORVEK_SIGN_PKCS11_KEY and ORVEK_SIGN_CERTS.")
endif()
if(NOT ORVEK_SIGN_TIMESTAMP_URL STREQUAL "")
    list(APPEND _sign_environment "ORVEK_SIGN_TIMESTAMP_URL=${ORVEK_SIGN_TIMESTAMP_URL}")
endif()

find_program(ORVEK_MAKENSIS makensis)
find_program(ORVEK_OSSLSIGNCODE osslsigncode)
foreach(_tool ORVEK_MAKENSIS ORVEK_OSSLSIGNCODE)
    if(NOT ${_tool})
        string(APPEND _setup_problems "\n  ${_tool}: not found (Debian packages nsis, osslsigncode).")
    endif()
endforeach()

if(NOT _setup_problems STREQUAL "")
    message(FATAL_ERROR "The Windows product's setup:${_setup_problems}")
endif()

set(ORVEK_SIGN_COMMAND "${CMAKE_COMMAND}" -E env ${_sign_environment}
    "${CMAKE_SOURCE_DIR}/cmake/authenticode" sign)

set(ORVEK_INSTALL_FOLDER "${CMAKE_BINARY_DIR}/ORVEK Service")
set(_copy_scripts "")
foreach(_script IN LISTS ORVEK_SETUP_SCRIPTS)
    list(APPEND _copy_scripts COMMAND "${CMAKE_COMMAND}" -E copy "${_scripts_dir}/${_script}"
         "${ORVEK_INSTALL_FOLDER}/${_script}")
endforeach()
add_custom_target(orvek_payload
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${ORVEK_INSTALL_FOLDER}"
    COMMAND "${CMAKE_COMMAND}" --install "${CMAKE_BINARY_DIR}" --prefix "${ORVEK_INSTALL_FOLDER}"
    ${_copy_scripts}
    COMMAND ${ORVEK_SIGN_COMMAND} "${ORVEK_INSTALL_FOLDER}"
    DEPENDS ORVEK_Service app
    COMMENT "Signed installation folder of the Windows product"
    VERBATIM)

add_custom_target(orvek_zip
    COMMAND "${CMAKE_COMMAND}" -E chdir "${CMAKE_BINARY_DIR}"
            "${CMAKE_COMMAND}" -E tar cf "${ORVEK_ZIP_FILE}" --format=zip "ORVEK Service"
    DEPENDS orvek_payload
    COMMENT "Zip of the Windows product's installation folder"
    VERBATIM)

# makensis runs its signing command through the shell.
list(JOIN ORVEK_SIGN_COMMAND "\" \"" _sign_command)
set(_setup_list "${CMAKE_BINARY_DIR}/setup/payload.nsh")
add_custom_target(orvek_setup
    COMMAND "${CMAKE_COMMAND}" -DPAYLOAD=${ORVEK_INSTALL_FOLDER} -DOUT=${_setup_list}
            -P "${CMAKE_SOURCE_DIR}/cmake/setup/setup_file_list.cmake"
    COMMAND "${ORVEK_MAKENSIS}" -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
            -DBUILD=${ORVEK_BUILD_NUMBER} -DFILE_LIST=${_setup_list}
            "-DICON=${CMAKE_SOURCE_DIR}/host/win32/resources/orvek_service.ico"
            -DOUT_FILE=${ORVEK_SETUP_FILE} "-DSIGN=\"${_sign_command}\" \"%1\""
            "${CMAKE_SOURCE_DIR}/cmake/setup/orvek_setup.nsi"
    DEPENDS orvek_payload
    BYPRODUCTS "${ORVEK_SETUP_FILE}"
    COMMENT "ORVEK_Service_Setup${ORVEK_PACKAGE_SUFFIX}.exe, signed"
    VERBATIM)
