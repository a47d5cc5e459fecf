# A Qt Test suite run by CTest under the offscreen platform, with the test support library.
# ENGINES: one executable registered once per database engine as <name>_<engine>, the engine
# named to it in TRAMIDOC_TEST_ENGINE (tests/support/test_engine.h); ENGINE: on that one engine,
# registered as <name>. Without either a suite that opens databases runs on SQLite. TSAN: the
# thread sanitizer's build (TRAMIDOC_TSAN) runs it too, as <name>_tsan, only TSAN_CASES when given.
function(tramidoc_add_test name)
  cmake_parse_arguments(ARG "TSAN" "TIMEOUT;ENGINE" "SOURCES;LIBS;LABELS;ENGINES;TSAN_CASES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tramidoc_test_support Qt6::Test ${ARG_LIBS})
  # Scans run in the helper program, found through TRAMIDOC_SCAN_HELPER.
  add_dependencies(${name} tramidocscan)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;TRAMIDOC_SOURCE_DIR=${PROJECT_SOURCE_DIR};TRAMIDOC_BINARY_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TRAMIDOC_SCAN_HELPER=$<TARGET_FILE:tramidocscan>")
  # The thread sanitizer's build runs the suites marked TSAN alone, each as <suite>_tsan; it
  # builds only them (tramidoc_tsan_suites), the other suites' targets stay declared.
  if(TRAMIDOC_TSAN AND NOT ARG_TSAN)
    return()
  elseif(TRAMIDOC_TSAN)
    # Qt and the other system libraries are not built with the sanitizer: the suppressions name
    # only their internals, never the project's code.
    set(tsan "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
    string(REPLACE "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
           "${tsan}" environment "${environment}")
    add_dependencies(tramidoc_tsan_suites ${name})
    _tramidoc_register_test(${name}_tsan ${name} "${environment}" ${ARG_TSAN_CASES})
  elseif(ARG_ENGINES)
    foreach(engine ${ARG_ENGINES})
      _tramidoc_register_test(${name}_${engine} ${name} "${environment};TRAMIDOC_TEST_ENGINE=${engine}")
    endforeach()
  elseif(ARG_ENGINE)
    _tramidoc_register_test(${name} ${name} "${environment};TRAMIDOC_TEST_ENGINE=${ARG_ENGINE}")
  else()
    _tramidoc_register_test(${name} ${name} "${environment}")
  endif()
endfunction()

# Reads TIMEOUT and LABELS of the caller's ARG_ variables; what follows `environment` are the
# suite's arguments (the cases to run).
function(_tramidoc_register_test test executable environment)
  add_test(NAME ${test} COMMAND ${executable} ${ARGN})
  set_tests_properties(${test} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "${environment}")
endfunction()
