# qel_library(name [DEPS ...] [INCLUDES ...])
# Builds qel_<name> from every .cpp in src/<name>.
# A folder with no sources yet gives a header-only interface library.
function(qel_library name)
  cmake_parse_arguments(Q "" "" "DEPS;INCLUDES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(srcs)
    add_library(qel_${name} STATIC ${srcs})
    set_property(GLOBAL APPEND PROPERTY QEL_STATIC_LIBRARIES qel_${name})
    target_include_directories(qel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${Q_INCLUDES})
    target_link_libraries(qel_${name} PUBLIC ${Q_DEPS})
  else()
    add_library(qel_${name} INTERFACE)
    target_include_directories(qel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${Q_INCLUDES})
    target_link_libraries(qel_${name} INTERFACE ${Q_DEPS})
  endif()
endfunction()

# qel_test(subsystem LIBS ...)
# One GoogleTest executable per tests/<subsystem> folder, labelled with the
# subsystem's name. Tests run with the fixtures folder as QEL_FIXTURES and the
# qel executable's path as QEL_EXE.
function(qel_test sub)
  cmake_parse_arguments(Q "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # Every test starts from the thread count its program started with, in a
  # scratch folder of its own as its working folder.
  add_executable(test_${sub} ${srcs} ${CMAKE_CURRENT_SOURCE_DIR}/support/run_threads_guard.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/support/scratch_folder.cpp)
  target_link_libraries(test_${sub} PRIVATE ${Q_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(test_${sub} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(test_${sub} PRIVATE
    QEL_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    QEL_EXE="$<TARGET_FILE:qel>")
  if(sub STREQUAL "run")
    add_dependencies(test_${sub} qel)  # the end-to-end tests run the program
  endif()
  # Tests run many at a time: idle OpenMP threads sleep instead of spinning,
  # so parallel test processes do not starve each other.
  # Parameterised cases are named by index, not by the bytes of their value.
  gtest_discover_tests(test_${sub} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES LABELS ${sub} ENVIRONMENT "OMP_WAIT_POLICY=passive")
endfunction()
