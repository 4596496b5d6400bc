target_link_libraries(test_${folder} PRIVATE gira_platform_sdl)
