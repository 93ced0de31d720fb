# Helpers shared by every area of the tree.

# Warnings and sanitizers for a target built from our own sources.
function(tw_configure_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12 reports -Wrestrict for ordinary std::string assignments once they
  # are inlined at -O2 (GCC bug 105651); the warning says nothing about our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(TW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing: the whole tree gets libFuzzer's coverage instrumentation and the
# sanitizers; only the fuzzer executables (fuzz/) link libFuzzer itself.
if(TW_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TW_FUZZERS needs clang: configure with CC=clang CXX=clang++ (or use `make fuzz`)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Test data from outside the project (a JSON parsing suite, ...), read in place.
set(TW_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata" CACHE PATH "Test data from outside the project")
if(NOT IS_DIRECTORY "${TW_TESTDATA_DIR}" AND IS_DIRECTORY "/work/shared/testdata")
  set(TW_TESTDATA_DIR "/work/shared/testdata" CACHE PATH "Test data from outside the project" FORCE)
endif()

# tw_area_library(<target> DEPENDS <libs...>)
# A static library from every source file of the current folder; headers are
# included from the repository root ("platform/core/Value.h").
function(tw_area_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  tw_configure_target(${target})
endfunction()

# tw_area_tests(<target> DEPENDS <libs...>)
# One test executable from every *Tests.cpp file of the current folder,
# each test case registered with CTest.
function(tw_area_tests target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/sanitizer/SanitizerOptions.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} tw_test_support GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TW_TESTDATA_DIR="${TW_TESTDATA_DIR}")
  tw_configure_target(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# tw_embed_scripts(<target> HEADER <include path> SCRIPTS <files...>)
# Compiles JavaScript files into target: the generated header (included as
# <include path>) declares one platform::EmbeddedScript per file, named after
# it, in namespace platform::scripts (cmake/EmbedScripts.cmake). Regenerated
# whenever a script changes.
function(tw_embed_scripts target)
  cmake_parse_arguments(ARG "" "HEADER" "SCRIPTS" ${ARGN})
  set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
  set(header "${generated_dir}/${ARG_HEADER}")
  string(REGEX REPLACE "\\.h$" ".cpp" source "${header}")
  string(REPLACE ";" "," script_list "${ARG_SCRIPTS}")
  add_custom_command(
    OUTPUT "${header}" "${source}"
    COMMAND ${CMAKE_COMMAND} "-DSCRIPTS=${script_list}" "-DROOT=${PROJECT_SOURCE_DIR}" "-DHEADER=${header}"
            "-DSOURCE=${source}" "-DHEADER_INCLUDE=${ARG_HEADER}" -P "${PROJECT_SOURCE_DIR}/cmake/EmbedScripts.cmake"
    DEPENDS ${ARG_SCRIPTS} "${PROJECT_SOURCE_DIR}/cmake/EmbedScripts.cmake"
    COMMENT "Embedding the JavaScript of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}" "${header}")
  target_include_directories(${target} PRIVATE "${generated_dir}")
endfunction()
