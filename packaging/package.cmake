# make deb: a Debian package of the installed tree (CPack's DEB generator):
# the three programs, their data, the desktop files, icons, man pages,
# shell completion, README and licence, under /usr. dpkg-shlibdeps finds
# the libraries' packages; debian_tree.cmake gives the staged tree what
# Debian's policy asks of a package (compressed man pages and changelog,
# the copyright file). packaging/deb_test.sh (test deb_package) builds it,
# checks it with lintian and runs the programs of its unpacked tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavri)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the TAVRI developers")
set(CPACK_PACKAGE_CONTACT "TAVRI developers <developers@tavri.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "staff-notation music editor and player of the PC-9801, with FM and MIDI")
set(CPACK_PACKAGE_DESCRIPTION
    "TAVRI is a mouse-driven staff-notation music editor and player, the NEC
PC-9801 program itself running over a software model of the parts of that
computer it touches. A song of up to 1920 steps is written on a grand staff,
saved as a small text file (.SDT) and played on the YM2203 FM chip of the
sound board, on a built-in General MIDI synthesizer or on any ALSA MIDI
port, in a window with sound or headless.
.
tavri-export writes songs as Standard MIDI Files, WAV, FLAC, Ogg, Opus and
MP3 sound, VGM and S98 register logs, MusicXML and pictures of their pages;
tavri-import makes songs of Standard MIDI Files and MusicXML scores.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tavri.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The text layer's font (its glyphs are cached beside the data, and read
# while the font file is as it was); the synthesizer's sound font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unifont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont, xdg-user-dirs")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_tree.cmake)
set(CPACK_TAVRI_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})  # for debian_tree.cmake
include(CPack)
