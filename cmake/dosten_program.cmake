# dosten_add_program(NAME [UTILITY | MENU] [SOURCES file...] [TESTS file...])
#
# A program of the suite: its code as the library NAME_game (SOURCES, by default NAME.cpp;
# its folder on the include path, for the tests), the executable NAME from main.cpp, and,
# with the tests on, NAME_tests from TESTS (by default NAME_tests.cpp), run headless.
# A program runs on the console: NAME::run(console::Console&). A UTILITY writes one line
# and links nothing of the console but the platform settings: int NAME::run(); its tests
# run its executable, UTILITY_PROGRAM. The MENU is the suite's own command; the page has a
# menu of its own. Every program but the menu joins the table of programs the page and the
# monkey runs start them from by name (dosten_program_runs).
function(dosten_add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "UTILITY;MENU" "" "SOURCES;TESTS")
    if(NOT arg_SOURCES)
        set(arg_SOURCES ${name}.cpp)
    endif()
    if(NOT arg_TESTS)
        set(arg_TESTS ${name}_tests.cpp)
    endif()
    add_library(${name}_game STATIC ${arg_SOURCES})
    if(arg_UTILITY)
        target_link_libraries(${name}_game PUBLIC dosten_platform)
    else()
        target_link_libraries(${name}_game PUBLIC console)
    endif()
    target_include_directories(${name}_game PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT arg_MENU)
        set_property(GLOBAL APPEND PROPERTY DOSTEN_PROGRAMS ${name})
    endif()
    # The browser build links every program into its one module instead (web/).
    if(DOSTEN_WITH_WEB)
        return()
    endif()
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${name}_game dosten_suite)
    dosten_add_command(${name})
    if(DOSTEN_TESTS)
        add_executable(${name}_tests ${arg_TESTS})
        target_link_libraries(${name}_tests PRIVATE ${name}_game GTest::gtest_main)
        if(arg_UTILITY)
            target_link_libraries(${name}_tests PRIVATE test_support)
            target_compile_definitions(${name}_tests PRIVATE UTILITY_PROGRAM="$<TARGET_FILE:${name}>")
            add_dependencies(${name}_tests ${name})
        endif()
        gtest_discover_tests(${name}_tests PROPERTIES ENVIRONMENT "DOSTEN_VIDEO=headless")
    endif()
endfunction()

# dosten_add_command(TARGET): an executable the suite installs as a command.
function(dosten_add_command target)
    set_property(GLOBAL APPEND PROPERTY DOSTEN_COMMANDS ${target})
endfunction()

# dosten_program_runs(): the library dosten_program_runs, suite/program_runs.h's table of
# every program added so far, by name.
function(dosten_program_runs)
    get_property(programs GLOBAL PROPERTY DOSTEN_PROGRAMS)
    set(includes "")
    set(rows "")
    foreach(program IN LISTS programs)
        string(APPEND includes "#include \"${program}.h\"\n")
        string(APPEND rows "        {\"${program}\", ${program}::run},\n")
    endforeach()
    set(source ${CMAKE_BINARY_DIR}/program_runs.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Made by cmake/dosten_program.cmake: every program the build has, by name.
${includes}
#include <suite/program_runs.h>

namespace suite {

std::span<const ProgramRun> program_runs() {
    static const ProgramRun kRuns[] = {
${rows}    };
    return kRuns;
}

}  // namespace suite
")
    add_library(dosten_program_runs STATIC ${source} ${CMAKE_SOURCE_DIR}/suite/program_runs.cpp)
    list(TRANSFORM programs APPEND _game)
    target_link_libraries(dosten_program_runs PUBLIC dosten_suite console ${programs})
endfunction()
