# Fails unless every source of UNDER_TEST is instrumented for coverage in the fuzz
# target FUZZER and reached by its seeds. libFuzzer's coverage report lists every
# instrumented function with its source file (COVERED_FUNC / UNCOVERED_FUNC); code
# compiled without instrumentation does not appear in it at all, and then the fuzzer
# mutates blindly there.
#
#   cmake -DFUZZER=exe -DSEEDS=folder -DSOURCE_DIR=repo "-DUNDER_TEST=a.cpp;b.cpp" -P ...
foreach(v FUZZER SEEDS SOURCE_DIR UNDER_TEST)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()

# The report names functions and files through a symbolizer: llvm's, or binutils' addr2line
# where llvm's is not installed.
find_program(symbolizer NAMES llvm-symbolizer llvm-symbolizer-14 llvm-symbolizer-15 llvm-symbolizer-16
  PATHS /usr/lib/llvm-14/bin NO_CACHE)
if(NOT symbolizer)
  find_program(symbolizer NAMES addr2line NO_CACHE)
endif()
if(NOT symbolizer)
  message(FATAL_ERROR "no symbolizer (llvm-symbolizer or addr2line) to name the instrumented functions")
endif()
set(ENV{ASAN_OPTIONS} "external_symbolizer_path=${symbolizer}")

execute_process(
  COMMAND ${FUZZER} -runs=0 -print_coverage=1 ${SEEDS}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  INPUT_FILE /dev/null)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed on its seeds (exit ${rc}):\n${err}")
endif()
string(APPEND err "\n${out}")

set(faults "")
foreach(source ${UNDER_TEST})
  set(path ${SOURCE_DIR}/${source})
  if(NOT EXISTS ${path})
    string(APPEND faults "  ${source}: no such source file\n")
    continue()
  endif()
  # The report names files as they were compiled, absolute or (through a compiler cache)
  # relative to the build folder: match the path from the top of the repository.
  string(REPLACE "." "\\." pattern "${source}")
  string(REPLACE "+" "\\+" pattern "${pattern}")
  string(REGEX MATCHALL "COVERED_FUNC: [^\n]*[ /]${pattern}:[0-9]+" funcs "${err}")
  string(REGEX MATCHALL "(^|\n)COVERED_FUNC: [^\n]*[ /]${pattern}:[0-9]+" covered "${err}")
  list(LENGTH funcs nfuncs)
  list(LENGTH covered ncovered)
  if(nfuncs EQUAL 0)
    string(APPEND faults "  ${source}: not instrumented (no function of it in the coverage report)\n")
  elseif(ncovered EQUAL 0)
    string(APPEND faults "  ${source}: instrumented (${nfuncs} functions) but not reached by the seeds\n")
  else()
    message(STATUS "${source}: ${ncovered} of ${nfuncs} functions reached by the seeds")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${FUZZER}: code under test the fuzzer cannot see:\n${faults}")
endif()
