# Reads app/product.json, the one source of the product's identity, into UXA_PRODUCT_*
# variables of the including directory. Every consumer (the generated constants header,
# the desktop entry, the Info.plist, the package) includes this file, so a value is
# changed in exactly one place. Editing the file re-runs the configuration.

set(UXA_PRODUCT_DIR "${PROJECT_SOURCE_DIR}/app")
set(UXA_PRODUCT_FILE "${UXA_PRODUCT_DIR}/product.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${UXA_PRODUCT_FILE}")
file(READ "${UXA_PRODUCT_FILE}" uxa_product_json)

foreach(key_and_variable
    productName:NAME version:VERSION identifier:IDENTIFIER packageName:PACKAGE_NAME
    executableName:EXECUTABLE_NAME description:DESCRIPTION linuxDescription:LINUX_DESCRIPTION authors:AUTHORS
    frontendFolder:FRONTEND_FOLDER minimumMacosVersion:MINIMUM_MACOS_VERSION)
  string(REPLACE ":" ";" key_and_variable "${key_and_variable}")
  list(GET key_and_variable 0 key)
  list(GET key_and_variable 1 variable)
  string(JSON value ERROR_VARIABLE json_error GET "${uxa_product_json}" "${key}")
  if(json_error)
    message(FATAL_ERROR "${UXA_PRODUCT_FILE}: ${json_error}")
  endif()
  set(UXA_PRODUCT_${variable} "${value}")
endforeach()

# Arrays become CMake lists, in the file's order.
foreach(key_and_variable urlSchemes:URL_SCHEMES icons:ICON_FILES)
  string(REPLACE ":" ";" key_and_variable "${key_and_variable}")
  list(GET key_and_variable 0 key)
  list(GET key_and_variable 1 variable)
  string(JSON count ERROR_VARIABLE json_error LENGTH "${uxa_product_json}" "${key}")
  if(json_error OR count EQUAL 0)
    message(FATAL_ERROR "${UXA_PRODUCT_FILE}: \"${key}\" must be a non-empty array ${json_error}")
  endif()
  set(UXA_PRODUCT_${variable} "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON item GET "${uxa_product_json}" "${key}" ${index})
    list(APPEND UXA_PRODUCT_${variable} "${item}")
  endforeach()
endforeach()

# The shape of a semantic version, split into its parts. The shell's SemanticVersion::parse
# checks the finer rules at run time, and a test checks that both readings agree.
set(uxa_number "(0|[1-9][0-9]*)")
set(uxa_identifiers "[0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*")
if(NOT UXA_PRODUCT_VERSION MATCHES
   "^${uxa_number}\\.${uxa_number}\\.${uxa_number}(-(${uxa_identifiers}))?(\\+(${uxa_identifiers}))?$")
  message(FATAL_ERROR "${UXA_PRODUCT_FILE}: \"${UXA_PRODUCT_VERSION}\" is not a semantic version")
endif()
set(UXA_PRODUCT_VERSION_MAJOR "${CMAKE_MATCH_1}")
set(UXA_PRODUCT_VERSION_MINOR "${CMAKE_MATCH_2}")
set(UXA_PRODUCT_VERSION_PATCH "${CMAKE_MATCH_3}")
set(UXA_PRODUCT_VERSION_PRE_RELEASE "${CMAKE_MATCH_5}")
set(UXA_PRODUCT_VERSION_BUILD "${CMAKE_MATCH_8}")

get_filename_component(UXA_PRODUCT_FRONTEND_DIR "${UXA_PRODUCT_FRONTEND_FOLDER}"
                       ABSOLUTE BASE_DIR "${UXA_PRODUCT_DIR}")

# Sets OUT to a C++ string literal holding VALUE's bytes, for generated sources.
function(uxa_cpp_string_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  if(value STREQUAL "")
    set(${out} "{}" PARENT_SCOPE)
  else()
    set(${out} "\"${value}\"" PARENT_SCOPE)
  endif()
endfunction()
