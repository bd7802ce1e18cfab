# The plant's libFuzzer target: its settings file and its command language,
# included by CMakeLists.txt here (clang and -DN480_FUZZ=ON already checked).
# Run, for example:
#   build/tests/fuzz/plant_fuzz -max_total_time=120 -max_len=2000

foreach(lib n480_plant)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${lib} INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endforeach()

add_executable(plant_fuzz plant_fuzz.cpp)
target_compile_features(plant_fuzz PRIVATE cxx_std_20)
target_include_directories(plant_fuzz PRIVATE ${_repo})
target_compile_options(plant_fuzz PRIVATE ${_fuzz_flags} ${N480_WARNINGS})
target_link_options(plant_fuzz PRIVATE ${_fuzz_flags})
target_link_libraries(plant_fuzz PRIVATE n480_plant)
