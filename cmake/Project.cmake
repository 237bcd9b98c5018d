# Helpers shared by every folder of the project.
#
# No precompiled header: with Qt's headers the .gch grew to hundreds of megabytes and loading it
# in every translation unit made a clean build slower than ccache and plain compiles.

# Warnings are errors in our own code; Qt and the system headers come in as system includes.
set(PROJECT_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# One library per folder: every .cpp of the folder (tests excluded) goes into it.
function(project_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Every *Test.cpp in the folder's tests/ becomes one test program, so CTest runs them in parallel.
# Each test program links the folder's library, the given extra libraries and the shared test main.
function(project_add_tests)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/*Test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  foreach(test_source IN LISTS tests)
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source} ${helpers})
    # Moc only where a test declares its own QObject classes.
    file(STRINGS ${test_source} declares_qobject REGEX "Q_OBJECT")
    if(NOT declares_qobject)
      set_target_properties(${test_name} PROPERTIES AUTOMOC OFF)
    endif()
    target_compile_options(${test_name} PRIVATE ${PROJECT_WARNINGS})
    target_link_libraries(${test_name} PRIVATE ${ARG_LIBS} test_support)
    gtest_discover_tests(${test_name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endforeach()
endfunction()
