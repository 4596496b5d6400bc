target_link_libraries(test_${folder} PRIVATE gira_server_lib)
# The tests that start the real binary find it here.
add_dependencies(test_${folder} gira-server)
target_compile_definitions(test_${folder} PRIVATE GIRA_SERVER_BINARY="$<TARGET_FILE:gira-server>")
# The game's own client talks to the server end to end.
target_link_libraries(test_${folder} PRIVATE gira_platform_curl)
# The outbox tests keep the game's record on its SQLite file.
target_link_libraries(test_${folder} PRIVATE gira_platform_sqlite)
