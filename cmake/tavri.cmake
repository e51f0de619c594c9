# Shared build helpers.

# Program sources and the tests that compare program texts are compiled
# with Shift-JIS as the execution character set, as on the PC-9801.
set(TAVRI_PROGRAM_CHARSET -finput-charset=UTF-8 -fexec-charset=CP932)

# tavri_test(NAME SOURCES... [PROGRAM] [LIBS lib...])
#   A GoogleTest executable registered with CTest. PROGRAM compiles the
#   test's own sources with the program's character set.
function(tavri_test name)
  cmake_parse_arguments(T "PROGRAM" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(T_PROGRAM)
    target_compile_options(${name} PRIVATE ${TAVRI_PROGRAM_CHARSET})
  endif()
  target_compile_definitions(${name} PRIVATE
    TAVRI_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAVRI_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TAVRI_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
