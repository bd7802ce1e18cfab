# The ozone records' libFuzzer target ("N480 O3Csh-4" and "N480 STEP-4"),
# included by CMakeLists.txt here. Run, for example:
#   build/tests/fuzz/ozone_fuzz -max_total_time=60 -max_len=400

foreach(lib n480_ozone)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${lib} INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endforeach()

add_executable(ozone_fuzz ozone_fuzz.cpp)
target_compile_features(ozone_fuzz PRIVATE cxx_std_20)
target_include_directories(ozone_fuzz PRIVATE ${_repo})
target_compile_options(ozone_fuzz PRIVATE ${_fuzz_flags} ${N480_WARNINGS})
target_link_options(ozone_fuzz PRIVATE ${_fuzz_flags})
target_link_libraries(ozone_fuzz PRIVATE n480_ozone)
