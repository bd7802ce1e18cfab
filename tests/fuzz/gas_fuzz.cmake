# The gas model's and pressure sensors' record targets, included by
# CMakeLists.txt here (clang and -DN480_FUZZ=ON already checked). Run, for
# example:
#   build/tests/fuzz/gases_fuzz -max_total_time=60 -max_len=2000

foreach(lib n480_gas n480_io)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${lib} INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endforeach()

foreach(target gases sources sensors analog)
  if(target STREQUAL "analog")
    set(_entry ${_repo}/tests/io/AnalogFuzzEntry.cpp)
    set(_lib n480_io)
  elseif(target STREQUAL "sensors")
    set(_entry ${_repo}/tests/io/PressureFuzzEntry.cpp)
    set(_lib n480_io)
  else()
    set(_entry ${_repo}/tests/gas/GasFuzzEntry.cpp)
    set(_lib n480_gas)
  endif()
  add_executable(${target}_fuzz ${target}_fuzz.cpp ${_entry})
  target_compile_features(${target}_fuzz PRIVATE cxx_std_20)
  target_include_directories(${target}_fuzz PRIVATE ${_repo} ${_repo}/tests/gas ${_repo}/tests/io)
  target_compile_options(${target}_fuzz PRIVATE ${_fuzz_flags} ${N480_WARNINGS})
  target_link_options(${target}_fuzz PRIVATE ${_fuzz_flags})
  target_link_libraries(${target}_fuzz PRIVATE ${_lib})
endforeach()

# The front panel's remembered actions, "CONFIG/N480 CHST-%04x", share the
# analog configuration's target.
target_sources(analog_fuzz PRIVATE ${_repo}/tests/actions/RememberedFuzzEntry.cpp)
target_include_directories(analog_fuzz PRIVATE ${_repo}/tests/actions)
target_link_libraries(analog_fuzz PRIVATE n480_actions)
# So does the factory marker, "CONFIG/N480 FctCfg-1", on a volume in memory.
target_sources(analog_fuzz PRIVATE ${_repo}/tests/storage/MemoryStore.cpp)
target_include_directories(analog_fuzz PRIVATE ${_repo}/tests/storage)
