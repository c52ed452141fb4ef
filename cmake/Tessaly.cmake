# Shared build rules: warnings, sanitizers, and the helpers every folder uses.

add_compile_options(-Wall -Wextra)

if(TESSALY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TESSALY_TSAN)
  if(TESSALY_SANITIZE OR TESSALY_FUZZ)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer (which the fuzz build uses) cannot share a build")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(TESSALY_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

# Adds every subfolder that has a CMakeLists.txt (platform/, tests/, bench/, fuzz/).
function(tessaly_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A program the suite ships: built into dist/.
function(tessaly_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TESSALY_DIST_DIR})
endfunction()

# tessaly_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS gui])
# Tests labelled "gui" need Qt/SDL/GL and are left out of the sanitizer run; tests labelled
# "threads" start threads and also run under ThreadSanitizer.
function(tessaly_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE TESSALY_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TESSALY_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The discovery script would split a list of labels into property names: the labels are
  # set by a file of ours that ctest reads after the discovered tests.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  if(T_LABELS)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
         "foreach(test IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${T_LABELS}\")\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# tessaly_fuzz(NAME SOURCE file.cpp LIBS ...): a libFuzzer target, built into fuzz-targets/ of the build
# tree (fuzz/NAME there is the folder CMake builds fuzz/NAME in).
function(tessaly_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCE;LIBS" ${ARGN})
  if(TESSALY_FUZZ)
    add_executable(${name} ${F_SOURCE})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-targets)
  endif()
endfunction()
