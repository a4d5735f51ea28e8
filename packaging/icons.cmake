# The themed icons of the freedesktop icon theme: every hicolor size rendered from the SVG
# source at build time, the source itself as the scalable icon, and the symbolic variant
# that panels recolour. All are named after the application identifier, the name the
# desktop entry, the autostart entry and the tray use.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(hicolor_sizes 16 22 24 32 48 64 128 256 512)
set(icon_source "${UXA_PRODUCT_DIR}/icons/uxa.svg")
set(icon_theme "${CMAKE_INSTALL_DATADIR}/icons/hicolor")

set(rendered_icons "")
foreach(size IN LISTS hicolor_sizes)
  set(rendered "${packaging_out}/hicolor/${size}x${size}/${UXA_PRODUCT_IDENTIFIER}.png")
  add_custom_command(
    OUTPUT "${rendered}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${packaging_out}/hicolor/${size}x${size}"
    COMMAND "${RSVG_CONVERT}" --width ${size} --height ${size} --keep-aspect-ratio
            --output "${rendered}" "${icon_source}"
    DEPENDS "${icon_source}"
    COMMENT "Rendering the ${size} pixel icon"
    VERBATIM)
  list(APPEND rendered_icons "${rendered}")
  install(FILES "${rendered}" DESTINATION "${icon_theme}/${size}x${size}/apps")
endforeach()
add_custom_target(uxa_themed_icons ALL DEPENDS ${rendered_icons})

install(FILES "${icon_source}" DESTINATION "${icon_theme}/scalable/apps"
        RENAME "${UXA_PRODUCT_IDENTIFIER}.svg")
install(FILES "${UXA_PRODUCT_DIR}/icons/uxa-symbolic.svg" DESTINATION "${icon_theme}/symbolic/apps"
        RENAME "${UXA_PRODUCT_IDENTIFIER}-symbolic.svg")
