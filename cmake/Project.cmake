# Helpers shared by every folder of the project.
#
# No precompiled header: with Qt's headers the .gch grew to hundreds of megabytes and loading it
# in every translation unit made a clean build slower than ccache and plain compiles.

# Warnings are errors in our own code; Qt and the system headers come in as system includes.
set(PROJECT_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# Unity builds: a target's .cpp files are compiled a few at a time as one translation unit, so
# the Qt and GoogleTest headers are parsed once per batch instead of once per file (it cut the
# compile work of a clean build by about 40%). Names at file scope (anonymous namespaces
# included) must therefore be unique within the target. Off (-DTERMORA_UNITY_BUILD=OFF) to find
# a clash file by file.
option(TERMORA_UNITY_BUILD "Compile the tests and the UNITY libraries in batches of files" ON)

# Address and undefined-behaviour sanitizers over everything built (make sanitize): a fault
# stops the program with a report instead of passing unnoticed.
option(TERMORA_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TERMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizers' instrumentation makes GCC's flow analysis report variables as maybe used
  # uninitialised where they are not; the ordinary build keeps the warning as an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND PROJECT_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()

# The test programs, fuzz replays and the libraries only they use are left out of the default
# build (`make build`, `make run`: the programs only); the target test_programs builds them all
# (`make test`).
add_custom_target(test_programs)
function(project_test_program target)
  set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  add_dependencies(test_programs ${target})
endfunction()

function(project_use_unity_build target)
  if(TERMORA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # GCC takes a type from an anonymous namespace used in a file that is not the main file as a
    # header's fault; in a batch no file but the batch itself is the main file.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# One library per folder: every .cpp of the folder (tests excluded) goes into it. EXCLUDE leaves
# out files (main.cpp) or parts (a name: its .cpp and .h). FILES instead takes only the parts named
# (each its .cpp and .h), for a second library of a folder: the side of it that needs widgets.
# UNITY compiles it in batches (see TERMORA_UNITY_BUILD).
function(project_add_library name)
  cmake_parse_arguments(ARG "UNITY" "" "LIBS;EXCLUDE;FILES" ${ARGN})
  if(ARG_FILES)
    set(sources)
    set(headers)
    foreach(part IN LISTS ARG_FILES)
      list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${part}.cpp)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${part}.h)
        list(APPEND headers ${CMAKE_CURRENT_SOURCE_DIR}/${part}.h)
      endif()
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded}
         ${CMAKE_CURRENT_SOURCE_DIR}/${excluded}.cpp)
    list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${excluded}
         ${CMAKE_CURRENT_SOURCE_DIR}/${excluded}.h)
  endforeach()
  add_library(${name} STATIC ${sources} ${headers})
  target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_UNITY)
    project_use_unity_build(${name})
  endif()
endfunction()

# The folder's tests/*Test.cpp all go into one test program (one link step per folder, not per
# file), named after the folder ("common/tests" gives common_tests) unless NAME is given. CTest
# still runs every test case on its own, in parallel: gtest_discover_tests lists them. So the files
# share one program, compiled in batches (see TERMORA_UNITY_BUILD): TEST names and the names of
# each file's helpers must differ between them.
# The program links the given libraries (the folder's own among them) and the shared test main.
function(project_add_tests)
  cmake_parse_arguments(ARG "" "DIR;NAME" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  if(NOT ARG_NAME)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${ARG_DIR})
    string(REPLACE "/" "_" ARG_NAME "${relative}")
    if(NOT ARG_NAME MATCHES "tests$")
      string(APPEND ARG_NAME "_tests")
    endif()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/*Test.cpp)
  if(NOT tests)
    return()
  endif()
  file(GLOB helpers CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  add_executable(${ARG_NAME} ${tests} ${helpers})
  project_test_program(${ARG_NAME})
  # Moc only where a test declares its own QObject classes.
  set(declares_qobject FALSE)
  foreach(test_source IN LISTS tests)
    file(STRINGS ${test_source} found REGEX "Q_OBJECT")
    if(found)
      set(declares_qobject TRUE)
    endif()
  endforeach()
  if(NOT declares_qobject)
    set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC OFF)
  endif()
  target_compile_options(${ARG_NAME} PRIVATE ${PROJECT_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} test_support)
  project_use_unity_build(${ARG_NAME})
  # A parameterised case is named by its name generator (or its number), not by a dump of its
  # parameter: the parameter's printer shows it where a case fails.
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# Include guards: GUARD folders stand in front of the project's and Qt's headers for a library's
# sources, with headers of the names they refuse that stop the build. For each of HEADERS
# (name:header) the test <prefix>_<name> compiles the PROBE file with the guard in front and the
# header included first; it passes when the build stops at the guard (its MESSAGE).
function(project_add_include_guard_tests prefix)
  cmake_parse_arguments(ARG "" "PROBE;MESSAGE" "GUARD;HEADERS" ${ARGN})
  list(TRANSFORM ARG_GUARD PREPEND -I)
  foreach(probe IN LISTS ARG_HEADERS)
    string(REPLACE ":" ";" probe ${probe})
    list(GET probe 0 name)
    list(GET probe 1 header)
    add_test(NAME ${prefix}_${name}
      COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fPIC -fsyntax-only ${ARG_GUARD}
              -I${PROJECT_SOURCE_DIR}
              "-isystem$<JOIN:$<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>,;-isystem>"
              -include ${header} ${ARG_PROBE}
      COMMAND_EXPAND_LISTS)
    set_tests_properties(${prefix}_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${ARG_MESSAGE}")
  endforeach()
endfunction()

# Include ladders: the test <test> reads every #include of the source files of the folders of
# ROOT (whose headers are included as PREFIX/<folder>/...) and fails, naming the file and the
# include, where a folder includes one of a higher rank, one beside it of the same rank (RANKS:
# from the lowest, folders of one rank joined by '+'), or another of the program's folders.
# EXCEPTIONS ("folder/file>include") are includes let through; one that no longer occurs fails.
function(project_add_include_ladder test)
  cmake_parse_arguments(ARG "" "ROOT;PREFIX" "RANKS;EXCEPTIONS" ${ARGN})
  string(REPLACE ";" "|" ranks "${ARG_RANKS}")
  string(REPLACE ";" "|" exceptions "${ARG_EXCEPTIONS}")
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DROOT=${ARG_ROOT} -DPREFIX=${ARG_PREFIX} "-DRANKS=${ranks}"
            "-DEXCEPTIONS=${exceptions}" -P ${PROJECT_SOURCE_DIR}/cmake/RefuseUpwardIncludes.cmake)
endfunction()

# Stand-ins for a guard folder (see above): for every header of the LIBRARIES, a header of the same
# path below FOLDER that stops the build with "<MESSAGE>: <path> belongs to <library>, <HINT>".
# Made from the libraries' lists of files, so the libraries must be defined first.
function(project_add_header_stand_ins folder)
  cmake_parse_arguments(ARG "" "MESSAGE;HINT" "LIBRARIES" ${ARGN})
  foreach(library IN LISTS ARG_LIBRARIES)
    get_target_property(files ${library} SOURCES)
    get_target_property(source_folder ${library} SOURCE_DIR)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source_folder})
    foreach(file IN LISTS files)
      if(file MATCHES "\\.h$")
        get_filename_component(name ${file} NAME)
        file(CONFIGURE OUTPUT ${folder}/${relative}/${name} CONTENT
          "#error \"${ARG_MESSAGE}: ${relative}/${name} belongs to ${library}, ${ARG_HINT}\"\n")
      endif()
    endforeach()
  endforeach()
endfunction()

# Link guards: a test that fails when the link of a library reaches one of the REFUSED libraries,
# directly or through the link interfaces of the libraries it links; the failure names the chain.
# The libraries reached are listed when the whole project has been configured (every
# target_link_libraries seen), into a file the test reads.
function(project_add_link_guard test target)
  cmake_parse_arguments(ARG "" "" "REFUSED" ${ARGN})
  set(closure ${CMAKE_BINARY_DIR}/link-closures/${target}.txt)
  string(REPLACE ";" "," refused "${ARG_REFUSED}")
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
                   CALL project_write_link_closure [[${target}]] [[${closure}]])")
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DTARGET=${target} -DCLOSURE=${closure} -DREFUSED=${refused}
            -P ${PROJECT_SOURCE_DIR}/cmake/RefuseLinks.cmake)
endfunction()

# Writes each library the target's link reaches, one a line: the library, a tab, the chain of
# libraries it is reached through.
function(project_write_link_closure target file)
  set(queue ${target})
  set(seen ${target})
  set(chain_${target} ${target})
  set(lines)
  while(queue)
    list(POP_FRONT queue current)
    set(links)
    if(current STREQUAL target)
      get_target_property(own ${current} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # A static library's private links come as $<LINK_ONLY:...>; links made from another folder
      # are marked with ::@(folder) entries.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "^::@" OR link MATCHES "\\$<" OR link STREQUAL "" OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      set(chain_${link} "${chain_${current}} -> ${link}")
      list(APPEND lines "${link}\t${chain_${link}}")
      if(TARGET ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  list(JOIN lines "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()
