if(UXA_SANITIZE)
  set(uxa_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # -O1 comes after the build type's -O2 and wins: the level the sanitizers' documentation
  # advises, at which GCC compiles the instrumented code a quarter faster or more.
  add_compile_options(${uxa_sanitize_flags} -O1)
  add_link_options(${uxa_sanitize_flags})
endif()

# The fuzz build instruments all of the project's code for coverage and checks; only the
# fuzz targets themselves link libFuzzer's driver.
if(UXA_FUZZ)
  set(uxa_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${uxa_fuzz_flags})
  add_link_options(-fsanitize=address,undefined)
endif()
