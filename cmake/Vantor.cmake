# Shared build helpers. Two trees are built from the same sources:
#  - the Windows tree (cross-compiled, VANTOR_WINDOWS): the products in build/bin and
#    their tests, which CTest runs under Wine;
#  - the native tree (VANTOR_NATIVE): only the platform-independent cores, with
#    AddressSanitizer and UndefinedBehaviorSanitizer, plus fuzz targets and benchmarks.
include(GoogleTest)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(VANTOR_WINDOWS ON)
  set(VANTOR_NATIVE OFF)
else()
  set(VANTOR_WINDOWS OFF)
  set(VANTOR_NATIVE ON)
endif()

set(VANTOR_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(VANTOR_TEST_DIR ${CMAKE_BINARY_DIR}/tests)

# The Windows path (under Wine's Z: drive) of a folder of this machine.
function(vantor_wine_path out path)
  string(REPLACE "/" "\\\\" p "${path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()
vantor_wine_path(VANTOR_BIN_DIR_WIN ${VANTOR_BIN_DIR})
vantor_wine_path(VANTOR_SOURCE_DIR_WIN ${CMAKE_SOURCE_DIR})

set(VANTOR_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# Options every target of ours gets.
function(vantor_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${VANTOR_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:-Wall>)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(VANTOR_WINDOWS)
    # i686 builds may assume SSE2; float arithmetic stays on the x87 unit unless a unit asks.
    target_compile_options(${target} PRIVATE -msse2)
    target_compile_definitions(${target} PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
      _WIN32_WINNT=0x0A00 WINVER=0x0A00)
  endif()
endfunction()

# What every product says of itself in its version resource; the version is the project's.
set(VANTOR_PRODUCT "Vantor Compressor")
set(VANTOR_COMPANY "Corvane")
set(VANTOR_COPYRIGHT "Copyright (C) 2026 Corvane")

# vantor_product(target [DESCRIPTION text])
# A product executable or DLL: lands in build/bin. In the Windows tree it carries a
# version resource, and what lands in build/bin is stripped: the full debugging
# information goes to build/bin/.debug/<file>.debug, named by a debug link in the
# product, where a debugger looks for it.
function(vantor_product target)
  cmake_parse_arguments(P "" "DESCRIPTION" "" ${ARGN})
  vantor_target_defaults(${target})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VANTOR_BIN_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${VANTOR_BIN_DIR}
    PREFIX "")
  if(VANTOR_WINDOWS)
    if(NOT P_DESCRIPTION)
      set(P_DESCRIPTION "${VANTOR_PRODUCT}: ${target}")
    endif()
    vantor_version_resource(${target} "${P_DESCRIPTION}")
    vantor_strip_product(${target})
  endif()
endfunction()

function(vantor_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(VI_TYPE VFT_DLL)
    set(VI_FILE ${target}.dll)
  else()
    set(VI_TYPE VFT_APP)
    set(VI_FILE ${target}.exe)
  endif()
  set(VI_NAME ${target})
  set(VI_DESCRIPTION "${description}")
  if(CMAKE_RC_COMPILER)
    set(windres ${CMAKE_RC_COMPILER})
  else()
    find_program(windres NAMES i686-w64-mingw32-windres windres REQUIRED)
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/versioninfo)
  file(MAKE_DIRECTORY ${dir})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionInfo.rc.in ${dir}/${target}.rc @ONLY)
  add_custom_command(OUTPUT ${dir}/${target}.res.obj
    COMMAND ${windres} -O coff -i ${dir}/${target}.rc -o ${dir}/${target}.res.obj
    DEPENDS ${dir}/${target}.rc
    COMMENT "Version resource of ${VI_FILE}"
    VERBATIM)
  target_sources(${target} PRIVATE ${dir}/${target}.res.obj)
  set_source_files_properties(${dir}/${target}.res.obj PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
endfunction()

function(vantor_strip_product target)
  find_program(VANTOR_OBJCOPY NAMES i686-w64-mingw32-objcopy REQUIRED)
  set(debug_dir ${VANTOR_BIN_DIR}/.debug)
  set(debug_file ${debug_dir}/$<TARGET_FILE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${debug_dir}
    COMMAND ${VANTOR_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${VANTOR_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
    COMMENT "Stripping ${target}; debugging information in ${debug_dir}"
    VERBATIM)
endfunction()

# vantor_test(NAME n SOURCES ... [LIBS ...] [LABELS ...] [NO_MAIN] [SCREEN])
# A GoogleTest executable. In the Windows tree it runs under Wine (through the
# toolchain's emulator); in the native tree it runs under the sanitizers.
function(vantor_test)
  cmake_parse_arguments(T "NO_MAIN;SCREEN" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  # SCREEN: the cases look windows up by screen position, so they never run beside
  # other such tests (the desktop is shared by every process of the prefix).
  set(screen)
  if(T_SCREEN)
    set(screen RESOURCE_LOCK desktop)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  vantor_target_defaults(${T_NAME})
  if(T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    VANTOR_BIN_DIR_WIN="${VANTOR_BIN_DIR_WIN}"
    VANTOR_BIN_DIR="${VANTOR_BIN_DIR}"
    VANTOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VANTOR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VANTOR_TEST_DIR})
  if(VANTOR_WINDOWS)
    set(labels wine ${T_LABELS})
  else()
    set(labels native ${T_LABELS})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${VANTOR_TEST_DIR}
    PROPERTIES LABELS "${labels}" TIMEOUT 300 ${screen})
endfunction()

# vantor_wine_bench(NAME n SOURCES ... [UNITS ...] [LIBS ...] [DEPENDS ...] [TEST name]
#                   [ARGS ...] [TIMEOUT seconds] [PROPERTIES ...])
# A benchmark of the Windows tree, built into build/bench with our units (UNITS, linked
# whole) and other libraries, and a short run of it under Wine registered as a test:
# bench.<n without _bench>_quick running it with --quick, unless TEST and ARGS say
# otherwise; labelled wine and bench, TIMEOUT 300 unless given, PROPERTIES added to the
# test's. A benchmark prints its figures and never fails on a slow machine.
function(vantor_wine_bench)
  cmake_parse_arguments(B "" "NAME;TEST;TIMEOUT" "SOURCES;UNITS;LIBS;DEPENDS;ARGS;PROPERTIES" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  vantor_target_defaults(${B_NAME})
  if(B_UNITS)
    vantor_link_units(${B_NAME} PRIVATE ${B_UNITS})
  endif()
  if(B_LIBS)
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
  endif()
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(B_DEPENDS)
    add_dependencies(${B_NAME} ${B_DEPENDS})
  endif()
  if(NOT B_TEST)
    string(REGEX REPLACE "_bench$" "" short ${B_NAME})
    set(B_TEST bench.${short}_quick)
  endif()
  if(NOT B_ARGS)
    set(B_ARGS --quick)
  endif()
  if(NOT B_TIMEOUT)
    set(B_TIMEOUT 300)
  endif()
  add_test(NAME ${B_TEST} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${B_NAME}> ${B_ARGS})
  set_tests_properties(${B_TEST} PROPERTIES LABELS "wine;bench" TIMEOUT ${B_TIMEOUT} ${B_PROPERTIES})
endfunction()

# vantor_fuzzer(NAME n SOURCES ... [LIBS ...] SEEDS folder [DICT file] [RUNS n] [MAX_LEN bytes]
#               UNDER_TEST source...)
# A libFuzzer target (the fuzzing tree only: native, sanitizers, clang). Two tests:
#  - fuzz.<n>: a short run from the seeds alone (its work folder starts empty, so the
#    run takes the same time however long `make fuzz` has run), so that `make test`
#    exercises the target;
#  - fuzz.<n>.instrumented: every source of UNDER_TEST (paths from the top of the
#    repository) must be instrumented for coverage in the target and reached by the
#    seeds, so that a library built without instrumentation cannot blind the fuzzer.
# DICT names a libFuzzer dictionary (the format's magic words and tags); MAX_LEN caps the
# input size where longer inputs only cost time (default VANTOR_FUZZ_MAX_LEN).
# `make fuzz` (tools/fuzz.sh) runs every target listed in fuzz/targets.txt.
set_property(GLOBAL PROPERTY VANTOR_FUZZ_TARGETS "")
function(vantor_fuzzer)
  cmake_parse_arguments(F "" "NAME;SEEDS;DICT;RUNS;MAX_LEN" "SOURCES;LIBS;UNDER_TEST" ${ARGN})
  if(NOT VANTOR_FUZZING)
    return()
  endif()
  if(NOT F_SEEDS OR NOT F_UNDER_TEST)
    message(FATAL_ERROR "vantor_fuzzer(${F_NAME}): SEEDS and UNDER_TEST are required")
  endif()
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN ${VANTOR_FUZZ_MAX_LEN})
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  vantor_target_defaults(${F_NAME})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(work ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}-test-corpus)
  set(dict_arg "")
  if(F_DICT)
    set(dict_arg "-dict='${F_DICT}'")
  else()
    set(F_DICT "-")
  endif()
  # New inputs go to the work folder in the build tree, never into the seeds.
  add_test(NAME fuzz.${F_NAME}
    COMMAND sh -c "rm -rf '${work}' && mkdir -p '${work}' && exec '$<TARGET_FILE:${F_NAME}>' -runs=${F_RUNS} -seed=1 -max_len=${F_MAX_LEN} -timeout=${VANTOR_FUZZ_TIMEOUT} ${dict_arg} '${work}' '${F_SEEDS}'")
  set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS "native;fuzz" TIMEOUT 300)
  add_test(NAME fuzz.${F_NAME}.instrumented
    COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${F_NAME}> -DSEEDS=${F_SEEDS}
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR} "-DUNDER_TEST=${F_UNDER_TEST}"
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckFuzzInstrumented.cmake)
  set_tests_properties(fuzz.${F_NAME}.instrumented PROPERTIES LABELS "native;fuzz" TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY VANTOR_FUZZ_TARGETS "${F_NAME}\t$<TARGET_FILE:${F_NAME}>\t${F_SEEDS}\t${F_DICT}\t${F_MAX_LEN}\n")
endfunction()
set(VANTOR_FUZZ_MAX_LEN 65536)
set(VANTOR_FUZZ_TIMEOUT 10)

# The list of fuzz targets for tools/fuzz.sh: name, executable, seed folder, dictionary,
# largest input.
function(vantor_write_fuzz_targets)
  get_property(lines GLOBAL PROPERTY VANTOR_FUZZ_TARGETS)
  string(REPLACE ";" "" lines "${lines}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/targets.txt CONTENT
    "# name\texecutable\tseeds\tdictionary\tmax_len (timeout ${VANTOR_FUZZ_TIMEOUT})\n${lines}")
endfunction()
if(VANTOR_NATIVE)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vantor_write_fuzz_targets)
endif()

# Links libraries of our units. Units register their start-up and shut-down from
# static objects that nothing else references, so every unit library is always
# linked whole (the same way everywhere, as CMake requires).
function(vantor_link_units target scope)
  set(items)
  foreach(lib ${ARGN})
    list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  target_link_libraries(${target} ${scope} ${items})
endfunction()
