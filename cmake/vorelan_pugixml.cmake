# pugixml, built with the program in its compact mode.
#
# The catalogue lives in memory as pugixml's document: in its usual mode a
# node takes 64 bytes, and at 100,000 articles the nodes alone outweigh the
# file. The compact mode packs a node into about a quarter of that, at no
# cost to the parse. It is a choice made when the library itself is compiled,
# which Debian's built library does not make, so the library is compiled here
# from Debian's own source package: scripts/install-deps unpacks it into
# build-deps/src/ (scripts/pugixml-source). The Windows build gets the same
# mode from scripts/windows-deps.
set(VORELAN_PUGIXML_SOURCE_DIR "" CACHE PATH
    "Debian's pugixml source, unpacked (default: build-deps/src/pugixml-* beside the sources)")

if(NOT VORELAN_PUGIXML_SOURCE_DIR)
  file(GLOB unpacked LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/build-deps/src/pugixml-*)
  foreach(dir IN LISTS unpacked)
    if(EXISTS ${dir}/src/pugixml.cpp)
      set(VORELAN_PUGIXML_SOURCE_DIR ${dir})
    endif()
  endforeach()
endif()
if(NOT EXISTS "${VORELAN_PUGIXML_SOURCE_DIR}/src/pugixml.cpp")
  message(FATAL_ERROR "pugixml's source is missing: scripts/install-deps unpacks Debian's "
                      "source package into build-deps/src/ (or set VORELAN_PUGIXML_SOURCE_DIR)")
endif()
message(STATUS "pugixml (compact mode) from ${VORELAN_PUGIXML_SOURCE_DIR}")

add_library(vorelan_pugixml STATIC ${VORELAN_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
# Every file that includes the header must see the same mode as the library.
target_compile_definitions(vorelan_pugixml PUBLIC PUGIXML_COMPACT)
target_include_directories(vorelan_pugixml SYSTEM PUBLIC ${VORELAN_PUGIXML_SOURCE_DIR}/src)
# Someone else's code: our own warnings are not its author's.
target_compile_options(vorelan_pugixml PRIVATE -w)
add_library(pugixml::pugixml ALIAS vorelan_pugixml)
