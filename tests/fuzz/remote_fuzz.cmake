# The remote protocol's libFuzzer target, included by CMakeLists.txt here
# (clang and -DN480_FUZZ=ON already checked). Run, for example:
#   build/tests/fuzz/remote_fuzz -max_total_time=120 -max_len=4000

foreach(lib n480_remote n480_io n480_settings)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${lib} INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endforeach()

add_executable(remote_fuzz
  remote_fuzz.cpp
  ${_repo}/tests/remote/RemoteFuzzEntry.cpp)
target_compile_features(remote_fuzz PRIVATE cxx_std_20)
target_include_directories(remote_fuzz PRIVATE ${_repo} ${_repo}/tests/remote)
target_compile_definitions(remote_fuzz PRIVATE N480_RESOURCE_DIR="${PROJECT_SOURCE_DIR}/resources")
target_compile_options(remote_fuzz PRIVATE ${_fuzz_flags} ${N480_WARNINGS})
target_link_options(remote_fuzz PRIVATE ${_fuzz_flags})
target_link_libraries(remote_fuzz PRIVATE n480_remote n480_resbuild)
