# Configures the project in SCRATCH_DIR with another UXA_APP_URL, builds the packaged-page
# table there and fails unless it is identical to REFERENCE. The scratch folder is removed
# whatever the outcome.
file(REMOVE_RECURSE "${SCRATCH_DIR}")

function(run_step description)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${SCRATCH_DIR}")
    message(FATAL_ERROR "${description} failed:\n${output}")
  endif()
endfunction()

run_step("configuring with another UXA_APP_URL"
  "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${SCRATCH_DIR}" -G "${GENERATOR}"
  -DUXA_APP_URL=http://127.0.0.1:9 -DUXA_GTK=OFF -DUXA_TESTS=OFF -DUXA_BENCH=OFF -DUXA_FUZZ=OFF)
run_step("building the packaged pages"
  "${CMAKE_COMMAND}" --build "${SCRATCH_DIR}" --target uxa_packaged_pages)

file(READ "${SCRATCH_DIR}/app/uxa-desktop/app_url.cpp" scratch_address)
file(READ "${SCRATCH_DIR}/app/src/product/generated/packaged_pages.cpp" scratch_pages)
file(READ "${REFERENCE}" reference_pages)
file(REMOVE_RECURSE "${SCRATCH_DIR}")

# Guards the comparison itself: the scratch build must really have had the other address.
if(NOT scratch_address MATCHES "http://127\\.0\\.0\\.1:9")
  message(FATAL_ERROR "the scratch build did not take the other UXA_APP_URL")
endif()
if(NOT scratch_pages STREQUAL reference_pages)
  message(FATAL_ERROR "the packaged pages differ when UXA_APP_URL changes")
endif()
