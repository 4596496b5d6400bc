target_link_libraries(bench_${name} PRIVATE gira_server_lib)
