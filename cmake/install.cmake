# `cmake --install` (and `make install PREFIX=...`): the game, its assets, and
# what desktops need to list it: a desktop entry, AppStream metainfo, icons.
include(GNUInstallDirs)

install(TARGETS gyrelle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Fixed at share/gyrelle/assets beside bin/: that is where the binary looks
# for them, relative to itself, so the install can be moved as a whole.
install(DIRECTORY assets/ DESTINATION share/gyrelle/assets
  PATTERN README.md EXCLUDE)

set(GYRELLE_APP_ID game.gyrelle.Gyrelle)
install(FILES packaging/${GYRELLE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${GYRELLE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES packaging/icons/${GYRELLE_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The licences travel with the game: the code's, the art's and what covers
# which (the fonts' own notices are among the assets).
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gyrelle)
install(DIRECTORY LICENSES DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gyrelle)
