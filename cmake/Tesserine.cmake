# Build helpers shared by every subsystem.
#
# Sources are picked up by directory so that work on one subsystem never has to touch another's
# build files: every *.cpp under a library's directories belongs to that library, except main.cpp.

# The QML modules' build tree: <build>/qml/<uri as a path>.
set(TESSERINE_QML_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml)

# tesserine_library(NAME [DIRS dir...] [FLAT_DIRS dir...] [DEPS target...])
# A static library of every .cpp/.h below DIRS, and directly in FLAT_DIRS (relative to the
# current source dir). A library without sources yet is an INTERFACE target so that dependents
# can already link it.
function(tesserine_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;FLAT_DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_FLAT_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tesserine_qml_module(TARGET URI uri [QML_DIR dir] [DEPENDENCIES uri...])
# Makes the library TARGET a static QML module: its QML_ELEMENT types and every .qml in QML_DIR
# (relative to the calling CMakeLists.txt, qml by default), each file at
# qrc:/<uri as a path>/<file name>. All modules share one output tree so that the QML compiler and
# qmllint find the modules a view imports (DEPENDENCIES). Whoever shows the module's views links
# <TARGET>plugin and imports it with Q_IMPORT_QML_PLUGIN.
function(tesserine_qml_module target)
  cmake_parse_arguments(ARG "" "URI;QML_DIR" "DEPENDENCIES" ${ARGN})
  if(NOT ARG_QML_DIR)
    set(ARG_QML_DIR qml)
  endif()
  file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_QML_DIR}/*.qml)
  foreach(file IN LISTS qml_files)
    get_filename_component(alias ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
  endforeach()
  string(REPLACE "." "/" module_path ${ARG_URI})
  set(dependencies)
  if(ARG_DEPENDENCIES)
    set(dependencies DEPENDENCIES ${ARG_DEPENDENCIES})
  endif()
  qt_add_qml_module(${target}
    URI ${ARG_URI}
    VERSION 1.0
    RESOURCE_PREFIX /
    OUTPUT_DIRECTORY ${TESSERINE_QML_OUTPUT_DIRECTORY}/${module_path}
    IMPORT_PATH ${TESSERINE_QML_OUTPUT_DIRECTORY}
    ${dependencies}
    QML_FILES ${qml_files})
endfunction()

# tesserine_add_test(NAME SOURCE src [LABEL unit|e2e] [TIMEOUT s] [LIBRARIES target...])
# The test links tests/support (Qt only) and LIBRARIES: the libraries it tests. Without the
# keyword it links the whole application; "LIBRARIES" with no targets links nothing more.
function(tesserine_add_test name)
  cmake_parse_arguments(ARG "" "SOURCE;LABEL;TIMEOUT" "LIBRARIES" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_LIBRARIES AND NOT "LIBRARIES" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    set(ARG_LIBRARIES tesserine_app)
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE tesserine_test_support ${ARG_LIBRARIES})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABEL STREQUAL "unit")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  # Leaks inside system libraries are not ours to fix; everything else still fails the test.
  if(CMAKE_CXX_FLAGS MATCHES "sanitize=[^ ]*address")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan-suppressions.txt:print_suppressions=0")
  endif()
endfunction()
