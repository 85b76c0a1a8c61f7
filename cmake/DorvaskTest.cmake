# dorvask_sanitizer_support(TARGET): for every executable, so the sanitizer build's leak check at
# exit sees system libraries still loaded.
function(dorvask_sanitizer_support target)
    if(DORVASK_SANITIZE)
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/keep_libraries_loaded.c)
        target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
    endif()
endfunction()

# dorvask_test(NAME SOURCES ... LIBS ... [DISPLAY] [ENVIRONMENT ...]): one GoogleTest program, one
# CTest test. DISPLAY tests share the one X server, so they run one at a time.
function(dorvask_test name)
    cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    dorvask_sanitizer_support(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set(scratch ${CMAKE_BINARY_DIR}/scratch/${name})
    file(MAKE_DIRECTORY ${scratch})
    set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${scratch})
    if(ARG_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    else()
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
    if(ARG_DISPLAY)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x11 LABELS display)
        # Left to choose its video driver, SDL on a loaded machine now and then fails to make a
        # window under Xvfb; with X11 named it does not.
        list(PREPEND ARG_ENVIRONMENT SDL_VIDEODRIVER=x11)
    endif()
    if(ARG_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
endfunction()
