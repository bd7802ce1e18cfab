# The actions' libFuzzer targets (sequence upload, C command arguments, the
# sequence record), included by CMakeLists.txt here (clang and -DN480_FUZZ=ON
# already checked). Run, for example:
#   build/tests/fuzz/actions_upload_fuzz -max_total_time=120 -max_len=4000

foreach(lib n480_actions n480_gas n480_flow n480_ozone n480_control n480_frontpanel n480_status)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${lib} INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endforeach()

foreach(kind upload command record)
  add_executable(actions_${kind}_fuzz
    actions_${kind}_fuzz.cpp
    ${_repo}/tests/actions/ActionsFuzzEntry.cpp)
  target_compile_features(actions_${kind}_fuzz PRIVATE cxx_std_20)
  target_include_directories(actions_${kind}_fuzz PRIVATE ${_repo})
  target_compile_options(actions_${kind}_fuzz PRIVATE ${_fuzz_flags} ${N480_WARNINGS})
  target_link_options(actions_${kind}_fuzz PRIVATE ${_fuzz_flags})
  target_link_libraries(actions_${kind}_fuzz PRIVATE n480_actions n480_test_support)
endforeach()
