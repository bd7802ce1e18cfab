# The libFuzzer targets of the flow controllers' record and the ozone
# generator's calibration points, included by CMakeLists.txt here (clang and
# -DN480_FUZZ=ON already checked). Run, for example:
#   build/tests/fuzz/mfc_fuzz -max_total_time=120 -max_len=4000

foreach(lib n480_flow n480_io)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${lib} INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endforeach()

foreach(target mfc_fuzz o3pts_fuzz)
  add_executable(${target} ${target}.cpp)
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_include_directories(${target} PRIVATE ${_repo})
  target_compile_options(${target} PRIVATE ${_fuzz_flags} ${N480_WARNINGS})
  target_link_options(${target} PRIVATE ${_fuzz_flags})
endforeach()
target_link_libraries(mfc_fuzz PRIVATE n480_flow)
target_link_libraries(o3pts_fuzz PRIVATE n480_io)
