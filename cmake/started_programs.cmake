# The built programs that tests and benchmarks start as processes of their own, and
# the macro each one's path reaches the code under.
set(lf_path_macro_leatherfist-editor LF_EDITOR_BINARY)
set(lf_path_macro_leatherfist-replay LF_REPLAY_BINARY)
set(lf_path_macro_leatherfist-roster LF_ROSTER_BINARY)
set(lf_path_macro_make-sample-roster LF_SAMPLE_BINARY)
set(lf_path_macro_empty_process LF_EMPTY_PROCESS_BINARY)
set(lf_path_macro_empty_cxx_process LF_EMPTY_CXX_PROCESS_BINARY)
set(lf_path_macro_sdl_renderer_probe LF_RENDERER_PROBE_BINARY)
set(lf_path_macro_startup_terminal_floor LF_TERMINAL_FLOOR_BINARY)

# lf_starts(target program...): target starts each program, so each is built first.
function(lf_starts target)
  foreach(program ${ARGN})
    if(NOT DEFINED lf_path_macro_${program})
      message(FATAL_ERROR "${target} starts ${program}, which has no macro in ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    endif()
    target_compile_definitions(${target} PRIVATE ${lf_path_macro_${program}}="$<TARGET_FILE:${program}>")
    add_dependencies(${target} ${program})
  endforeach()
endfunction()
