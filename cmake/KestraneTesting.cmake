# kestrane_add_gtest(NAME name SOURCES ... LIBS ... [LABELS ...] [SERIAL] [TIMEOUT s])
# Builds a GoogleTest executable whose main() makes a QApplication (offscreen), and registers
# every test case with ctest. Included with the tests, once GoogleTest was found.
include(GoogleTest)

function(kestrane_add_gtest)
  cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE kestrane_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  kestrane_warnings(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The test main sets the Qt platform and the sanitizer suppressions itself: list values
  # (";") do not survive gtest_discover_tests' PROPERTIES, so only scalars go there.
  set(props TIMEOUT ${T_TIMEOUT})
  list(LENGTH T_LABELS n_labels)
  if(n_labels GREATER 1)
    message(FATAL_ERROR "kestrane_add_gtest: give one label per test executable")
  elseif(n_labels EQUAL 1)
    list(APPEND props LABELS ${T_LABELS})
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()
