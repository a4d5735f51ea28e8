# Installs BUILD_DIR into a scratch DESTDIR and fails unless the layout is the one the
# launcher, the icon theme and the executable's search for its backend module rely on.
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
  share/icons/hicolor/32x32/apps/${IDENTIFIER}.png
  share/icons/hicolor/128x128/apps/${IDENTIFIER}.png
  share/icons/hicolor/256x256/apps/${IDENTIFIER}.png)
foreach(target IN LISTS PRIVATE_FILES)
  list(APPEND expected_files "lib/${PACKAGE_NAME}/${target}")
endforeach()
foreach(file IN LISTS expected_files)
  if(NOT EXISTS "${root}${prefix}/${file}")
    list(APPEND problems "missing ${prefix}/${file}")
  endif()
endforeach()

if(EXECUTABLE_NAME)
  set(link "${root}${prefix}/bin/${EXECUTABLE_NAME}")
  if(NOT IS_SYMLINK "${link}")
    list(APPEND problems "${prefix}/bin/${EXECUTABLE_NAME} is not a symbolic link")
  else()
    file(READ_SYMLINK "${link}" target)
    # Relative, so the package works under any prefix and DESTDIR.
    if(NOT target STREQUAL "../lib/${PACKAGE_NAME}/${EXECUTABLE_NAME}")
      list(APPEND problems "${prefix}/bin/${EXECUTABLE_NAME} points to ${target}")
    endif()
  endif()
endif()

file(REMOVE_RECURSE "${root}")
if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "${problems}")
endif()
