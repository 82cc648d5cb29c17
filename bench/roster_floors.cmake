# The roster tool's floors: the least work its import and its JSON export could do,
# which its benchmarks run beside it in the same run.
add_executable(import_floor floors/import_floor.cpp)
target_include_directories(import_floor PRIVATE ${CSV_INCLUDE_DIR})
target_link_libraries(import_floor PRIVATE ${CSV_LIBRARY})
add_executable(export_json_floor floors/export_json_floor.cpp)
target_link_libraries(export_json_floor PRIVATE leatherfist_core)

# The benchmarks above start them by their paths.
target_compile_definitions(roster_import_bench PRIVATE
  LF_IMPORT_FLOOR_BINARY="$<TARGET_FILE:import_floor>")
add_dependencies(roster_import_bench import_floor)
target_compile_definitions(roster_tool_bench PRIVATE
  LF_EXPORT_JSON_FLOOR_BINARY="$<TARGET_FILE:export_json_floor>")
add_dependencies(roster_tool_bench export_json_floor)
