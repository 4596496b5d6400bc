# The committed charts must be what the chart generator makes today from the game's own level
# table (`gira --list-levels`).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME chartgen_up_to_date
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/chartgen/chartgen.py --check
      --gira $<TARGET_FILE:gira>)
endif()
