# One interface target carries the language standard, the warnings, Qt's strictness defines and
# the sanitizers; every target of the project links it.
add_library(tramidoc_options INTERFACE)
target_compile_features(tramidoc_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(tramidoc_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
target_compile_definitions(tramidoc_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  # Every connect names its receiver, so a dead receiver never gets a call (enforced from Qt 6.7).
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_FOREACH
  QT_USE_QSTRINGBUILDER
  QT_STRICT_ITERATORS
  QT_DISABLE_DEPRECATED_UP_TO=0x060400
  TRAMIDOC_VERSION="${PROJECT_VERSION}")
if(TRAMIDOC_SANITIZE OR TRAMIDOC_FUZZ)
  target_compile_options(tramidoc_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tramidoc_options INTERFACE -fsanitize=address,undefined)
endif()
if(TRAMIDOC_TSAN)
  if(TRAMIDOC_SANITIZE OR TRAMIDOC_FUZZ)
    message(FATAL_ERROR "TRAMIDOC_TSAN builds alone: the thread sanitizer mixes with no other")
  endif()
  target_compile_options(tramidoc_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tramidoc_options INTERFACE -fsanitize=thread)
endif()
if(TRAMIDOC_FUZZ)
  # Coverage for the fuzzer in every library; only the targets link libFuzzer's main.
  target_compile_options(tramidoc_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# A subsystem's static library: every .cpp of its folder (or the SOURCES given, for a folder
# split in two libraries), the folder's parent on the include path so that code includes
# "common/notifier.h" and the like.
function(tramidoc_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC tramidoc_options ${ARG_LIBS})
endfunction()
