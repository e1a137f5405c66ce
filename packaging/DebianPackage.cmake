# The Debian package (cpack -G DEB, run by scripts/package): kivora_<version>_amd64.deb.
# Libraries the binary and its modules link come from dpkg-shlibdeps; what it loads at
# run time by name (QML modules, image and speech plugins, the CJK font) is listed here by hand.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivora)
set(CPACK_PACKAGE_VENDOR "The Kivora developers")
set(CPACK_PACKAGE_CONTACT "The Kivora developers <kivora@veltrin.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "learning program for children, controlled by their parents")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KIVORA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kivora runs on the family computer: children practise typing, reading
and vocabulary, play puzzles and board games, and earn wish tickets that they
spend on viewing minutes or gifts. A parent PIN guards the settings, the
learning lock and quitting.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Read-aloud is part of the lessons (word cards, listening questions): Qt's speech-dispatcher
# plugin, speech-dispatcher itself and a voice for it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, \
qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtquick-dialogs, \
qml6-module-qtqml-workerscript, qml6-module-qtwebengine, qml6-module-qtwebchannel, qml6-module-qtmultimedia, \
libqt6svg6, fonts-noto-cjk, \
qt6-speech-speechd-plugin, speech-dispatcher, speech-dispatcher-espeak-ng")
# The desktop keyring, the administrator check and the desktop's file dialog; without them
# Kivora says what is missing or falls back.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "gnome-keyring, polkitd, qt6-xdgdesktopportal-platformtheme, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fprintd")

include(CPack)
