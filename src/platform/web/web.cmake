# The game for a browser: the game's own rooms as on the desktop, the SDL display and input, and
# platform/web for what differs (fetch, the record's storage, pre-rendered sound, links, the
# frame loop). Included from src/CMakeLists.txt when building with emscripten.
file(GLOB web_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/platform/web/*.cpp")
# Of platform/audio only the mixer, its playback clocks and the effects' voices: the rest is
# FluidSynth's.
add_library(gira_platform_web STATIC ${web_sources} platform/audio/PlaybackClock.cpp
  platform/audio/OutputClock.cpp platform/audio/EffectMixer.cpp platform/audio/SongMixer.cpp)
target_include_directories(gira_platform_web PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(gira_platform_web PUBLIC gira_platform gira_platform_sqlite SDL2::SDL2)

# The page's files: settings and questions under /assets, the fonts at their Debian paths, the
# effects under /assets/sounds (rendered beforehand into GIRA_WEB_SOUNDS).
set(GIRA_WEB_SOUNDS "" CACHE PATH "Folder of the pre-rendered effects (sounds/*.ogg)")
# (SHELL: keeps CMake from folding the repeated flag into one)
set(preload
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/src/levels/charts@/assets/charts")
if(GIRA_WEB_SOUNDS)
  list(APPEND preload "SHELL:--preload-file ${GIRA_WEB_SOUNDS}@/assets/sounds")
endif()
foreach(font
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf
    /usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf
    /usr/share/fonts/truetype/lato/Lato-Medium.ttf
    /usr/share/fonts/truetype/lato/Lato-Black.ttf)
  if(EXISTS "${font}")
    list(APPEND preload "SHELL:--preload-file ${font}@${font}")
  endif()
endforeach()

# SDL's audio and main loop use these runtime helpers without asking the linker for them. (A file:
# CMake cannot pass a '$' through to the linker's command line unharmed.)
file(WRITE "${CMAKE_BINARY_DIR}/web-runtime-funcs.json" "[\"$autoResumeAudioContext\",\"$dynCall\"]")

add_executable(gira app/Frontend.cpp app/ReplayFiles.cpp app/web/main.cpp)
set_target_properties(gira PROPERTIES SUFFIX ".js")
target_link_libraries(gira PRIVATE gira_game gira_platform_sdl gira_platform_web)
target_link_options(gira PRIVATE
  -sUSE_SDL=0 -sFETCH=1 -lidbfs.js -sALLOW_MEMORY_GROWTH=1
  "-sEXPORTED_RUNTIME_METHODS=FS,lengthBytesUTF8,stringToUTF8"
  "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-runtime-funcs.json"
  "--pre-js=${CMAKE_CURRENT_SOURCE_DIR}/platform/web/page-start.js"
  ${preload})
# The packed files are rebuilt when any of them changes.
file(GLOB packed CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*" "${CMAKE_SOURCE_DIR}/src/levels/charts/*")
if(GIRA_WEB_SOUNDS)
  file(GLOB sounds CONFIGURE_DEPENDS "${GIRA_WEB_SOUNDS}/*.ogg")
  list(APPEND packed ${sounds})
endif()
set_property(TARGET gira APPEND PROPERTY LINK_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/platform/web/page-start.js" ${packed})
