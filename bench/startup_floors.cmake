# The start-up figures' floors. The terminal run's: a full-screen terminal program
# that does only what the editor's first frame needs (see replay_startup_bench.cpp).
add_executable(startup_terminal_floor floors/startup_terminal_floor.cpp)
target_link_libraries(startup_terminal_floor PRIVATE PkgConfig::TINFO)

# replay_startup_bench times every program's start, each beside its floor.
lf_starts(replay_startup_bench leatherfist-editor leatherfist-roster startup_terminal_floor)
