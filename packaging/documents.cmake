# The texts installed beside the program: the AppStream metainfo that software centres
# show, the manual page, and the copyright file and changelog a Debian package carries.
# Manual page and changelog are compressed as Debian policy asks: gzip at its best, with no
# name or time stamp, so that two builds give the same bytes.
find_program(GZIP gzip REQUIRED)

# --- AppStream metainfo ---------------------------------------------------------------------
set(scheme_lines "")
foreach(scheme IN LISTS UXA_PRODUCT_URL_SCHEMES)
  uxa_xml_text(scheme "${scheme}")
  list(APPEND scheme_lines "    <mediatype>x-scheme-handler/${scheme}</mediatype>")
endforeach()
list(JOIN scheme_lines "\n" UXA_METAINFO_SCHEMES)
set(UXA_SCREENSHOT_URL "${UXA_PUBLISHED_FILES_URL}/docs/screenshots/main-window.png")
set(UXA_METAINFO "${packaging_out}/${UXA_PRODUCT_IDENTIFIER}.metainfo.xml" CACHE INTERNAL
    "Generated AppStream metainfo, checked by the tests")
configure_file(fr.uxa.desktop.metainfo.xml.in "${UXA_METAINFO}" @ONLY)
# The newest release named there must be this version.
file(STRINGS "${UXA_METAINFO}" newest_release REGEX "<release " LIMIT_COUNT 1)
if(NOT newest_release MATCHES "version=\"${UXA_PRODUCT_VERSION}\"")
  message(FATAL_ERROR "fr.uxa.desktop.metainfo.xml.in: the newest release is not ${UXA_PRODUCT_VERSION}")
endif()
install(FILES "${UXA_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# --- manual page ----------------------------------------------------------------------------
list(GET UXA_PRODUCT_URL_SCHEMES 0 UXA_PRODUCT_URL_SCHEME)
string(REGEX REPLACE "[.-]" "_" socket_stem "${UXA_PRODUCT_IDENTIFIER}")
set(UXA_SINGLE_INSTANCE_SOCKET "${socket_stem}_si.sock")
set(UXA_MANUAL_PAGE "${packaging_out}/${UXA_PRODUCT_EXECUTABLE_NAME}.1" CACHE INTERNAL
    "Generated manual page, checked by the tests")
configure_file(uxa-desktop.1.in "${UXA_MANUAL_PAGE}" @ONLY)
# The same page in French, which man shows in a French locale.
set(UXA_FRENCH_MANUAL_PAGE "${packaging_out}/fr/${UXA_PRODUCT_EXECUTABLE_NAME}.1" CACHE INTERNAL
    "Generated French manual page, checked by the tests")
configure_file(uxa-desktop.fr.1.in "${UXA_FRENCH_MANUAL_PAGE}" @ONLY)

# --- compressed copies ----------------------------------------------------------------------
set(compressed_manual_page "${UXA_MANUAL_PAGE}.gz")
set(compressed_french_manual_page "${UXA_FRENCH_MANUAL_PAGE}.gz")
set(compressed_changelog "${packaging_out}/changelog.Debian.gz")
add_custom_command(
  OUTPUT "${compressed_manual_page}" "${compressed_french_manual_page}" "${compressed_changelog}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog"
          "${packaging_out}/changelog.Debian"
  COMMAND "${GZIP}" -9 -n -k -f "${UXA_MANUAL_PAGE}" "${UXA_FRENCH_MANUAL_PAGE}"
          "${packaging_out}/changelog.Debian"
  DEPENDS "${UXA_MANUAL_PAGE}" "${UXA_FRENCH_MANUAL_PAGE}" "${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog"
  COMMENT "Compressing the manual pages and the changelog"
  VERBATIM)
add_custom_target(uxa_documents ALL
  DEPENDS "${compressed_manual_page}" "${compressed_french_manual_page}" "${compressed_changelog}")

set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${UXA_PRODUCT_PACKAGE_NAME}")
install(FILES "${compressed_manual_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${compressed_french_manual_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/fr/man1")
install(FILES debian/copyright "${compressed_changelog}" DESTINATION "${doc_dir}")
install(FILES debian/lintian-overrides DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
        RENAME "${UXA_PRODUCT_PACKAGE_NAME}")
