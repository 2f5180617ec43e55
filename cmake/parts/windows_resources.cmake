# The Windows executable's resources (config/windows/tessivar.rc) are compiled here with the MinGW
# resource compiler and read back, so the version information, manifest and icon group are checked
# on every build machine, not only on Windows.
find_program(TESSIVAR_WINDRES x86_64-w64-mingw32-windres)
find_package(Python3 COMPONENTS Interpreter)
if(TESSIVAR_WINDRES AND Python3_FOUND)
  # The script needs no SDK header; the host's C preprocessor serves.
  add_test(NAME windows_resources
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/resources/check_windows_resources.py
                   --windres ${TESSIVAR_WINDRES}
                   --preprocessor ${CMAKE_C_COMPILER}
                   --rc ${CMAKE_SOURCE_DIR}/config/windows/tessivar.rc
                   --include ${CMAKE_SOURCE_DIR}/config/windows
                   --include ${CMAKE_SOURCE_DIR}/icons
                   --include ${CMAKE_BINARY_DIR}/generated
                   --window-icon ${CMAKE_SOURCE_DIR}/config/default_window_icon_rgba.inc
                   --out ${CMAKE_BINARY_DIR}/windows/tessivar.res)
  set_tests_properties(windows_resources PROPERTIES LABELS unit)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/windows)
endif()
