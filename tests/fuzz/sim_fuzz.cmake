# The simulator command language's libFuzzer target, included by
# CMakeLists.txt here (clang and -DN480_FUZZ=ON already checked). Run, for
# example:
#   build/tests/fuzz/sim_fuzz -max_total_time=120 -max_len=400

foreach(lib n480_io)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${lib} INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endforeach()

add_executable(sim_fuzz sim_fuzz.cpp)
target_compile_features(sim_fuzz PRIVATE cxx_std_20)
target_include_directories(sim_fuzz PRIVATE ${_repo})
target_compile_options(sim_fuzz PRIVATE ${_fuzz_flags} ${N480_WARNINGS})
target_link_options(sim_fuzz PRIVATE ${_fuzz_flags})
target_link_libraries(sim_fuzz PRIVATE n480_io)
