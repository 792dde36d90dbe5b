# zrm_add_test(<name> LABEL <unit|db|multiproc|peer|scenario> SOURCES <files...> [LIBS <libs...>] [ZONES] [TIMEOUT <s>])
# One executable per test file group; CTest runs it as one test carrying the label.
# ZONES: a test that computes local times runs again under the zones of
# ZRM_TEST_ZONES (east and west of UTC), as <name>_in_<zone>, with TZ and
# the machine's zone (ZRM_SYSTEM_ZONE) set to it; its fixture keeps that TZ
# (zrtest::UseTestZone).
# Tests that need the private database read its settings from ZRM_TEST_DB_INI
# (scripts/test.sh sets it; the build folder's testdb is the fallback).
function(zrm_add_test name)
  cmake_parse_arguments(T "ZONES" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "zrm_add_test(${name}): LABEL is required")
  endif()
  # Each run of a test program has a session folder of its own (unless its
  # caller names one): testsupport/run/run_session.cpp.
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/testsupport/run/run_session.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ZRM_TEST_BIN_DIR="${ZRM_BIN_DIR}"
    ZRM_TEST_TESTS_DIR="${CMAKE_BINARY_DIR}/tests"
    ZRM_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    ZRM_TEST_DEFAULT_DB_INI="${CMAKE_BINARY_DIR}/testdb/DATABASE.INI")
  add_test(NAME ${name} COMMAND ${name})
  # TIMEOUT: seconds CTest gives the test (with its zone runs) before it ends
  # it. A test whose full run under a parallel ctest takes more than 100 s
  # sets about three times that; the default leaves room for the tests' own
  # waits (they run out first and say what they waited for) on a machine
  # loaded by a parallel ctest of twice its cores.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  # Under a sanitizer (ZRM_SANITIZE, top CMakeLists.txt): the leak checker
  # passes over what system libraries keep for the life of the process.
  #
  # intercept_tls_get_addr=0: the desktop library (and Qt with it) is loaded
  # with dlopen, so Qt's thread-local data of each thread is a block glibc
  # takes from malloc. The runtime of GCC 12 guesses such a block's bounds by
  # a rule of old glibc versions: a block that begins 16 bytes past a page
  # boundary is taken to have a header of {size, start} just before it, which
  # under the sanitizer's allocator is its own chunk header. The leak check at
  # exit then scans that made-up range and faults ("Tracer caught signal 11")
  # in whichever process one of its Qt threads drew such an address. Left
  # unintercepted, the blocks are heap chunks like any other, reached through
  # each thread's vector of TLS blocks, so what they point to still counts
  # as held and a lost block is still reported.
  set(sanitizer_env "")
  if(ZRM_SANITIZE)
    set(sanitizer_env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:intercept_tls_get_addr=0")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "${sanitizer_env}")
  endif()
  if(T_ZONES)
    foreach(zone IN LISTS ZRM_TEST_ZONES)
      string(REGEX REPLACE "[^A-Za-z0-9]" "_" suffix "${zone}")
      add_test(NAME ${name}_in_${suffix} COMMAND ${name})
      set_tests_properties(${name}_in_${suffix} PROPERTIES LABELS "${T_LABEL};zones" TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "TZ=${zone};ZRM_SYSTEM_ZONE=${zone}")
      if(sanitizer_env)
        set_property(TEST ${name}_in_${suffix} APPEND PROPERTY ENVIRONMENT "${sanitizer_env}")
      endif()
    endforeach()
  endif()
endfunction()
set(ZRM_TEST_ZONES "Europe/Copenhagen;America/New_York" CACHE STRING "zones the time-sensitive tests run in as well")

# zrm_add_bench(<name> SOURCES <files...> [LIBS <libs...>]): Google Benchmark programs, never run by CTest.
function(zrm_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()
