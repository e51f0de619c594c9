# Shared build helpers.

# Program sources and the tests that compare program texts are compiled
# with Shift-JIS as the execution character set, as on the PC-9801. Clang
# knows no other execution character set than UTF-8; it builds only the
# fuzz targets, whose readers never compare a text.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TAVRI_PROGRAM_CHARSET -finput-charset=UTF-8 -fexec-charset=CP932)
endif()

# The tests that run code on more than one thread (the timer thread, the
# audio thread) or share data with an interrupt handler: the ThreadSanitizer
# build makes and runs these alone (`tavri_thread_tests`, label `threads`).
add_custom_target(tavri_thread_tests)

# tavri_test(NAME SOURCES... [PROGRAM] [THREADS] [LIBS lib...])
#   A GoogleTest executable registered with CTest. PROGRAM compiles the
#   test's own sources with the program's character set; THREADS puts the
#   test among the thread tests.
function(tavri_test name)
  cmake_parse_arguments(T "PROGRAM;THREADS" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(T_PROGRAM)
    target_compile_options(${name} PRIVATE ${TAVRI_PROGRAM_CHARSET})
  endif()
  target_compile_definitions(${name} PRIVATE
    TAVRI_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAVRI_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(properties ENVIRONMENT "TAVRI_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_THREADS)
    add_dependencies(tavri_thread_tests ${name})
    list(APPEND properties LABELS threads)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
