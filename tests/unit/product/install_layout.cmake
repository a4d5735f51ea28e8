cmake_minimum_required(VERSION 3.25)
# Installs BUILD_DIR into a scratch DESTDIR and fails unless the layout is the one the
# launcher, the icon theme, software centres, man and the executable's search for its
# backend module rely on. Every hicolor icon must have the size its folder names.
# The scratch folder is removed whatever the outcome.
set(root "${SCRATCH_DIR}")
set(prefix "/usr")
file(REMOVE_RECURSE "${root}")

set(problems "")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${root}"
                        "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  list(APPEND problems "installing failed:\n${output}")
endif()

set(expected_files
  share/applications/${IDENTIFIER}.desktop
  share/metainfo/${IDENTIFIER}.metainfo.xml
  share/icons/hicolor/scalable/apps/${IDENTIFIER}.svg
  share/icons/hicolor/symbolic/apps/${IDENTIFIER}-symbolic.svg
  share/man/man1/${PACKAGE_NAME}.1.gz
  share/man/fr/man1/${PACKAGE_NAME}.1.gz
  share/doc/${PACKAGE_NAME}/copyright
  share/doc/${PACKAGE_NAME}/changelog.Debian.gz)
foreach(target IN LISTS PRIVATE_FILES)
  list(APPEND expected_files "${PRIVATE_DIR}/${target}")
endforeach()
foreach(file IN LISTS expected_files)
  if(NOT EXISTS "${root}${prefix}/${file}")
    list(APPEND problems "missing ${prefix}/${file}")
  endif()
endforeach()

# The width and height in a PNG file's header chunk, which follows the 8-byte signature and
# the chunk's length and type.
function(png_size path out_width out_height)
  file(READ "${path}" header LIMIT 24 HEX)
  string(LENGTH "${header}" length)
  if(NOT length EQUAL 48 OR NOT header MATCHES "^89504e470d0a1a0a0000000d49484452")
    set(${out_width} "not a PNG" PARENT_SCOPE)
    set(${out_height} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${out_width} "${width}" PARENT_SCOPE)
  set(${out_height} "${height}" PARENT_SCOPE)
endfunction()

foreach(size IN LISTS HICOLOR_SIZES)
  set(icon "share/icons/hicolor/${size}x${size}/apps/${IDENTIFIER}.png")
  if(NOT EXISTS "${root}${prefix}/${icon}")
    list(APPEND problems "missing ${prefix}/${icon}")
    continue()
  endif()
  png_size("${root}${prefix}/${icon}" width height)
  if(NOT "${width}x${height}" STREQUAL "${size}x${size}")
    list(APPEND problems "${prefix}/${icon} is ${width}x${height}")
  endif()
endforeach()
file(GLOB installed_sizes RELATIVE "${root}${prefix}/share/icons/hicolor" "${root}${prefix}/share/icons/hicolor/*x*")
foreach(folder IN LISTS installed_sizes)
  string(REGEX REPLACE "x.*" "" size "${folder}")
  if(NOT size IN_LIST HICOLOR_SIZES)
    list(APPEND problems "an icon folder for an unexpected size: ${folder}")
  endif()
endforeach()

if(EXECUTABLE_NAME)
  set(link "${root}${prefix}/bin/${EXECUTABLE_NAME}")
  if(NOT IS_SYMLINK "${link}")
    list(APPEND problems "${prefix}/bin/${EXECUTABLE_NAME} is not a symbolic link")
  else()
    file(READ_SYMLINK "${link}" target)
    # Relative, so the package works under any prefix and DESTDIR.
    file(RELATIVE_PATH expected_target "${prefix}/bin" "${prefix}/${PRIVATE_DIR}/${EXECUTABLE_NAME}")
    if(NOT target STREQUAL expected_target)
      list(APPEND problems "${prefix}/bin/${EXECUTABLE_NAME} points to ${target}")
    endif()
  endif()
endif()

# Started through the link in bin/, the installed program must load the rest of itself and
# reach its backend, which then finds no display. Its own runtime folder keeps it from
# handing the launch to a copy of the program that is running on this machine.
if(EXECUTABLE_NAME)
  set(runtime_folder "${root}/runtime")
  file(MAKE_DIRECTORY "${runtime_folder}")
  file(CHMOD "${runtime_folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          "XDG_RUNTIME_DIR=${runtime_folder}" "${root}${prefix}/bin/${EXECUTABLE_NAME}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT output MATCHES "the desktop backend [^\n]* failed to start|this build has no desktop backend")
    list(APPEND problems "the installed program did not reach its backend:\n${output}")
  endif()
endif()

file(REMOVE_RECURSE "${root}")
if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "${problems}")
endif()
