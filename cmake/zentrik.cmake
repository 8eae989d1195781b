# Build helpers shared by every subsystem folder.

function(zk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${ZK_WERROR}>:-Werror>)
endfunction()

set(ZK_LIBRARIES "" CACHE INTERNAL "")

# Unity builds: each library and test program is compiled in batches of
# ZK_UNITY_BATCH source files pasted into one translation unit, so the standard
# library, GoogleTest and the project's widely included headers are parsed once
# a batch instead of once a file. Names with internal linkage (`static`
# functions, anonymous namespaces) are then shared by the files of one batch:
# two .cpp files of one folder must not give such names different meanings.
option(ZK_UNITY "Compile libraries and test programs in unity batches" ON)
set(ZK_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
function(zk_unity target)
  if(ZK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZK_UNITY_BATCH})
    # GCC takes a .cpp pasted into a batch for a header and warns of every test
    # fixture in an anonymous namespace; that warning only means something for
    # real headers.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# zk_library(name folder deps...): a static library of every .cpp directly in
# `folder` (not in its sub-folders, which are libraries of their own).
function(zk_library name folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  # The program's entry point is linked into the server executable only.
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARGN})
  zk_warnings(${name})
  zk_unity(${name})
  set(ZK_LIBRARIES ${ZK_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# zk_all: every subsystem library in one link group (a lower folder calls the
# entry points of its contract, defined above, so the libraries still refer to
# one another both ways, as one program body does).
macro(zk_make_all)
  add_library(zk_all INTERFACE)
  string(REPLACE ";" "," _zk_group "${ZK_LIBRARIES}")
  target_link_libraries(zk_all INTERFACE "$<LINK_GROUP:RESCAN,${_zk_group}>"
    ZLIB::ZLIB CURL::libcurl PkgConfig::LUA51 PkgConfig::MXML Threads::Threads)
endmacro()

# zk_test(name folder): one GoogleTest executable of every .cpp in tests/<folder>.
function(zk_test name folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE zk_all zk_testkit GTest::gtest GTest::gtest_main GTest::gmock)
  zk_warnings(${name})
  zk_unity(${name})
  set(env "ZK_SERVER_BIN=$<TARGET_FILE:zentrik-dedicated>;ZK_WEBTEST_BIN=$<TARGET_FILE:zentrik-dedicated-webtest>;ZK_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZK_BUILD_DIR=${CMAKE_BINARY_DIR}")
  # ctest starts the costliest tests first (until it has timings of its own),
  # so that a long one does not start last and run alone at the end: a whole
  # test program, then each end-to-end test (a server process and its clients),
  # then the unit tests.
  if(ZK_WHOLE_TEST_PROGRAMS AND NOT folder STREQUAL "e2e")
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" COST 100)
  else()
    if(folder STREQUAL "e2e")
      set(cost 10)
    else()
      set(cost 0)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "${env}" COST ${cost})
  endif()
endfunction()
