# dosten_add_program(NAME [SOURCES file...] [TESTS file...])
#
# A program written against the console: its code as the library NAME_game (SOURCES, by
# default NAME.cpp; its folder on the include path, for the tests), the executable NAME from
# main.cpp, and, with the tests on, NAME_tests from TESTS (by default NAME_tests.cpp), run
# headless.
function(dosten_add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;TESTS")
    if(NOT arg_SOURCES)
        set(arg_SOURCES ${name}.cpp)
    endif()
    if(NOT arg_TESTS)
        set(arg_TESTS ${name}_tests.cpp)
    endif()
    add_library(${name}_game STATIC ${arg_SOURCES})
    target_link_libraries(${name}_game PUBLIC console)
    target_include_directories(${name}_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    # The browser build links every program into its one module instead (web/).
    if(DOSTEN_WITH_WEB)
        return()
    endif()
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${name}_game dosten_suite)
    if(DOSTEN_TESTS)
        add_executable(${name}_tests ${arg_TESTS})
        target_link_libraries(${name}_tests PRIVATE ${name}_game GTest::gtest_main)
        gtest_discover_tests(${name}_tests PROPERTIES ENVIRONMENT "DOSTEN_VIDEO=headless")
    endif()
endfunction()
