# A Qt Test suite run by CTest under the offscreen platform, with the test support library.
# ENGINES: one executable registered once per database engine as <name>_<engine>, the engine
# named to it in TRAMIDOC_TEST_ENGINE (tests/support/test_engine.h); ENGINE: on that one engine,
# registered as <name>. Without either a suite that opens databases runs on SQLite.
function(tramidoc_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;ENGINE" "SOURCES;LIBS;LABELS;ENGINES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tramidoc_test_support Qt6::Test ${ARG_LIBS})
  # Scans run in the helper program, found through TRAMIDOC_SCAN_HELPER.
  add_dependencies(${name} tramidocscan)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;TRAMIDOC_SOURCE_DIR=${PROJECT_SOURCE_DIR};TRAMIDOC_BINARY_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TRAMIDOC_SCAN_HELPER=$<TARGET_FILE:tramidocscan>")
  if(ARG_ENGINES)
    foreach(engine ${ARG_ENGINES})
      _tramidoc_register_test(${name}_${engine} ${name} "${environment};TRAMIDOC_TEST_ENGINE=${engine}")
    endforeach()
  elseif(ARG_ENGINE)
    _tramidoc_register_test(${name} ${name} "${environment};TRAMIDOC_TEST_ENGINE=${ARG_ENGINE}")
  else()
    _tramidoc_register_test(${name} ${name} "${environment}")
  endif()
endfunction()

# Reads TIMEOUT and LABELS of the caller's ARG_ variables.
function(_tramidoc_register_test test executable environment)
  add_test(NAME ${test} COMMAND ${executable})
  set_tests_properties(${test} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "${environment}")
endfunction()
