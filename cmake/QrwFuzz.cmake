# Instrumentation of a fuzzing tree: every object gets libFuzzer's coverage
# hooks and both sanitizers; only the fuzz targets link libFuzzer's main
# (qrw_add_fuzzer).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QRW_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-14), not ${CMAKE_CXX_COMPILER_ID}")
endif()
if(QRW_SANITIZE)
  message(FATAL_ERROR "QRW_FUZZ brings its own sanitizers; leave QRW_SANITIZE empty")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined -gline-tables-only)
add_link_options(-fsanitize=address,undefined)

# qrw_add_fuzzer(name SOURCES a.cpp LIBS lib1 lib2): the target and, beside
# its source, corpus/<name>/ as the seed corpus and dict/<name>.dict as the
# dictionary when there is one (the run script finds both by the name).
function(qrw_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY QRW_FUZZERS ${name})
endfunction()
