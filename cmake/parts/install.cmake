# Installing the program. The deep-link scheme is registered with the desktop outside the program:
# the .desktop file names the scheme as a MIME type and passes the link as the one argument.
include(GNUInstallDirs)
install(TARGETS tessivar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(${CMAKE_SOURCE_DIR}/config/linux/tessivar.desktop.in
               ${CMAKE_BINARY_DIR}/generated/tessivar.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/tessivar.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/icons/32x32.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME tessivar.png)
install(FILES ${CMAKE_SOURCE_DIR}/icons/128x128.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps RENAME tessivar.png)
install(FILES ${CMAKE_SOURCE_DIR}/icons/128x128@2x.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME tessivar.png)
install(CODE [[
  find_program(UPDATE_DESKTOP_DATABASE update-desktop-database)
  if(UPDATE_DESKTOP_DATABASE AND NOT DEFINED ENV{DESTDIR})
    execute_process(COMMAND ${UPDATE_DESKTOP_DATABASE} -q ${CMAKE_INSTALL_PREFIX}/share/applications)
  endif()
]])

add_test(NAME desktop_entry COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check_desktop_entry.sh ${CMAKE_BINARY_DIR})
set_tests_properties(desktop_entry PROPERTIES LABELS install)
