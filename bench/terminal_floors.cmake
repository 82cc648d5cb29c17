# The terminal figures' floors, beside their benchmarks. terminal_frame_bench and
# browse_bench count their floors in-process (floors/terminal_counting.hpp); the
# terminal's CPU on a pseudo-terminal has a program of its own as its floor, fed
# with the changed cells of the editor's own frames.
add_executable(terminal_step_floor floors/terminal_step_floor.cpp)
target_link_libraries(terminal_step_floor PRIVATE leatherfist_core)
target_link_libraries(terminal_cpu_bench PRIVATE leatherfist_terminal)
target_compile_definitions(terminal_cpu_bench
  PRIVATE LF_STEP_FLOOR_BINARY="$<TARGET_FILE:terminal_step_floor>")
add_dependencies(terminal_cpu_bench terminal_step_floor)
# The in-process figures browse the sample roster, as the pseudo-terminal's do.
lf_starts(terminal_frame_bench make-sample-roster)
