# Shared build helpers.

# The program's texts are Shift-JIS bytes, as on the PC-9801, whatever the
# compiler: each program source (and every header of the program's
# folders) is compiled from a copy in the build tree whose non-ASCII
# string and character literals tavri-program-texts has written as octal
# escapes of their Shift-JIS bytes (tools/programtexts). The program's
# targets and the tests that compare program texts (PROGRAM) are built so;
# a cross build (the web page) names a native build's tool with
# -DTAVRI_PROGRAM_TEXTS_TOOL=PATH.
set(TAVRI_PROGRAM_TEXTS_TOOL "" CACHE FILEPATH "tavri-program-texts of a native build (for cross builds)")
if(TAVRI_PROGRAM_TEXTS_TOOL)
  set(TAVRI_TEXTS_COMMAND ${TAVRI_PROGRAM_TEXTS_TOOL})
else()
  set(TAVRI_TEXTS_COMMAND tavri-program-texts)  # built in tools/programtexts
endif()
set(TAVRI_PROGRAM_TEXTS_DIR ${CMAKE_BINARY_DIR}/program_texts)
# The program's folders, from the ground up (base: what every part stands
# on; app: the main loop and the commands on top).
set(TAVRI_PROGRAM_FOLDERS base display input score playback drivers app data)

# The escaped copy of one source: its path in the build tree, and the rule
# that makes it (once, whichever target asks first).
function(tavri_escaped_copy source output_var)
  cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
  set(output ${TAVRI_PROGRAM_TEXTS_DIR}/${relative})
  get_property(made GLOBAL PROPERTY TAVRI_ESCAPED_COPIES)
  if(NOT output IN_LIST made)
    set_property(GLOBAL APPEND PROPERTY TAVRI_ESCAPED_COPIES ${output})
    cmake_path(GET output PARENT_PATH folder)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${TAVRI_TEXTS_COMMAND} ${source} ${output}
      DEPENDS ${source} ${TAVRI_TEXTS_COMMAND}
      COMMENT "Program texts of ${relative}"
      VERBATIM)
  endif()
  set(${output_var} ${output} PARENT_SCOPE)
endfunction()

# The program's headers, escaped: every target built from escaped sources
# finds these before the source tree's.
set(tavri_program_header_globs "")
foreach(folder IN LISTS TAVRI_PROGRAM_FOLDERS)
  list(APPEND tavri_program_header_globs ${CMAKE_SOURCE_DIR}/${folder}/*.hpp)
endforeach()
file(GLOB_RECURSE tavri_program_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
  LIST_DIRECTORIES false ${tavri_program_header_globs})
set(escaped_headers "")
foreach(header IN LISTS tavri_program_headers)
  tavri_escaped_copy(${CMAKE_SOURCE_DIR}/${header} escaped)
  list(APPEND escaped_headers ${escaped})
endforeach()
add_custom_target(tavri_program_headers DEPENDS ${escaped_headers})

# tavri_program_texts(TARGET): the target is compiled from the escaped
# copies of its C++ sources. Call it in the folder that made the target,
# after its sources are all given.
function(tavri_program_texts target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(escaped_sources "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE)
    if(source MATCHES "\\.cpp$")
      tavri_escaped_copy(${source} escaped)
      list(APPEND escaped_sources ${escaped})
    else()
      list(APPEND escaped_sources ${source})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${escaped_sources})
  target_include_directories(${target} BEFORE PRIVATE ${TAVRI_PROGRAM_TEXTS_DIR})
  add_dependencies(${target} tavri_program_headers)
endfunction()

# The tests that run code on more than one thread (the timer thread, the
# audio thread) or share data with an interrupt handler: the ThreadSanitizer
# build makes and runs these alone (`tavri_thread_tests`, label `threads`).
add_custom_target(tavri_thread_tests)

# tavri_test(NAME SOURCES... [PROGRAM] [THREADS] [LIBS lib...])
#   A GoogleTest executable registered with CTest. PROGRAM compiles the
#   test's own sources as the program's (their texts Shift-JIS); THREADS puts the
#   test among the thread tests.
function(tavri_test name)
  if(EMSCRIPTEN)  # the web build makes no tests: a target never built stands in
    cmake_parse_arguments(T "PROGRAM;THREADS" "" "LIBS" ${ARGN})
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${T_UNPARSED_ARGUMENTS})
    return()
  endif()
  cmake_parse_arguments(T "PROGRAM;THREADS" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(T_PROGRAM)
    tavri_program_texts(${name})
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

# tavri_shareable(TARGET): a static library that goes into the modules too
# (tavri_module): compiled as position-independent code, its calls among
# its own functions bound as in a program.
function(tavri_shareable target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
endfunction()

# tavri_module(NAME ENTRY SOURCES... LIBS lib...)
#   A module (host/common/modules.hpp): the shared object NAME.so in the
#   build's lib/tavri and in the install's, showing only its entry function
#   ENTRY; what it uses of the project is linked into it (LIBS, made
#   tavri_shareable). The programs depend on every module (tavri_modules).
add_custom_target(tavri_modules)
function(tavri_module name entry)
  cmake_parse_arguments(M "" "" "LIBS" ${ARGN})
  add_library(${name} MODULE ${M_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${TAVRI_MODULE_BUILD_DIR})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(WRITE ${script} "{ global: ${entry}; local: *; };\n")
  target_link_options(${name} PRIVATE -Wl,--version-script=${script})
  if(NOT TAVRI_SANITIZE)  # (a sanitizer's runtime comes with the program)
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION ${TAVRI_MODULE_INSTALL_DIR})
  add_dependencies(tavri_modules ${name})
endfunction()
add_dependencies(tavri_thread_tests tavri_modules)
