# Build settings of the product. Development defaults point at the development
# server on loopback and at a development release key made in the build folder.

set(ORVEK_DEV_KEY_DIR "${CMAKE_BINARY_DIR}/devkeys")
if(NOT ORVEK_WIN32_HOST_ONLY AND NOT EXISTS "${ORVEK_DEV_KEY_DIR}/release-dev.xml")
    execute_process(
        COMMAND "${CMAKE_SOURCE_DIR}/tools/devkeys/make-dev-key" "${ORVEK_DEV_KEY_DIR}"
        RESULT_VARIABLE _orvek_key_result)
    if(NOT _orvek_key_result EQUAL 0)
        message(FATAL_ERROR "Could not make the development release key")
    endif()
endif()
set(_orvek_dev_key "")
if(EXISTS "${ORVEK_DEV_KEY_DIR}/release-dev.xml")
    file(READ "${ORVEK_DEV_KEY_DIR}/release-dev.xml" _orvek_dev_key)
endif()

set(ORVEK_REQUEST_ORIGIN "http://127.0.0.1:18080" CACHE STRING "Origin of the request server")
set(ORVEK_WEBSITE_ORIGIN "http://127.0.0.1:18081" CACHE STRING "Origin of the public website")
set(ORVEK_RUSTDESK_HOST "127.0.0.1" CACHE STRING "Host name of the company's RustDesk server")
set(ORVEK_RELEASE_PUBLIC_KEY_XML "${_orvek_dev_key}" CACHE STRING
    "Release public key as an RSAKeyValue XML text")
set(ORVEK_UPDATE_HELPER_SHA256 "" CACHE STRING
    "Expected SHA-256 (hex) of the installation's update helper")
set(ORVEK_NOMINATIM_BASE "http://127.0.0.1:18080" CACHE STRING
    "Base address of the reverse-geocoding service")
set(ORVEK_2GIS_LOCATION_BASE "https://2gis.kz/geo/" CACHE STRING
    "Base of the 2GIS location page; longitude,latitude follow")
set(ORVEK_2GIS_SEARCH_LINK "https://2gis.kz/almaty/search/ORVEK" CACHE STRING
    "2GIS search page of the shop's address")
set(ORVEK_COMPANY_PHONE_DISPLAY "+7 727 355 00 00" CACHE STRING "Company phone, display form")
set(ORVEK_COMPANY_PHONE_DIAL "+77273550000" CACHE STRING "Company phone, dialling form")
set(ORVEK_COMPANY_EMAIL "service@orvek.kz" CACHE STRING "Company e-mail address")
set(ORVEK_SHOP_ADDRESS "г. Алматы, ул. Жибек Жолы, 50" CACHE STRING
    "Shop's postal address on one line")
