# Installing, and the two packages, each built with one command:
#   cmake --build build --target package       Debian package (build/glimmerdrift_*.deb)
#   cmake --build build-win --target package   Windows installer (build-win/Glimmerdrift-*.exe)
#
# Linux: the hack where XScreenSaver looks for it (libexec/xscreensaver), a link on the
# PATH, its option file for XScreenSaver's settings program, a man page in section 6, the
# idle watcher's systemd user unit, and the settings' menu entry with its hicolor icons.
# Windows: the .scr alone; the installer (cmake/nsis/NSIS.template.in) puts it into the
# system folder, where the Screen Saver settings list it.

set(CPACK_PACKAGE_NAME glimmerdrift)
set(CPACK_PACKAGE_VENDOR "The Glimmerdrift project")
set(CPACK_PACKAGE_CONTACT "The Glimmerdrift project <glimmerdrift@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver of turning 3D molecules")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS glimmerdrift RUNTIME DESTINATION .)
  set(CPACK_GENERATOR NSIS)
  set(CPACK_PACKAGE_NAME Glimmerdrift)
  set(CPACK_PACKAGE_FILE_NAME Glimmerdrift-${PROJECT_VERSION}-setup)
  # Our own installer script: the .scr goes to the system folder, not to an
  # application folder, and the last page offers to make it the current saver.
  list(PREPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake/nsis)
  set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/resources/windows/glimmerdrift.ico)

  # Reads a program's version, name and icon back, for the installer's test under Wine.
  add_executable(resource_info tests/tools/resource_info.cpp)
  target_compile_definitions(resource_info PRIVATE UNICODE _UNICODE)
  target_link_libraries(resource_info PRIVATE version)
  target_compile_options(resource_info PRIVATE ${GD_WARNINGS})
  # Lists the settings dialog's child windows, for the dialog's test under Wine.
  add_executable(child_windows tests/tools/child_windows.cpp)
  target_compile_options(child_windows PRIVATE ${GD_WARNINGS})
else()
  include(GNUInstallDirs)
  set(GD_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
  set(GD_LINUX_RESOURCES ${CMAKE_SOURCE_DIR}/resources/linux)
  install(TARGETS glimmerdrift RUNTIME DESTINATION ${GD_HACK_DIR})
  # bin/glimmerdrift -> ../libexec/xscreensaver/glimmerdrift, relative so that the tree
  # can be moved (DESTDIR, packages).
  file(RELATIVE_PATH GD_LINK_TARGET /${CMAKE_INSTALL_BINDIR} /${GD_HACK_DIR}/glimmerdrift)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/glimmerdrift\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    message(STATUS \"Installing: \${link} -> ${GD_LINK_TARGET}\")
    file(CREATE_LINK \"${GD_LINK_TARGET}\" \"\${link}\" SYMBOLIC)")
  install(FILES ${GD_LINUX_RESOURCES}/glimmerdrift.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
  # The settings dialog's menu entry (its file name is the Wayland app id and the X11
  # WM_CLASS, so the shells name the saver's windows too) and its icon in every size.
  install(FILES ${GD_LINUX_RESOURCES}/glimmerdrift.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${GD_LINUX_RESOURCES}/icons/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
          FILES_MATCHING PATTERN "*.png")
  # The idle watcher as a systemd user unit, enabled for nobody.
  install(FILES ${GD_LINUX_RESOURCES}/glimmerdrift-idle.service DESTINATION lib/systemd/user)
  # Man pages and the changelog are installed compressed, as Debian has them.
  set(GD_MAN_GZ ${CMAKE_BINARY_DIR}/generated/glimmerdrift.6.gz)
  set(GD_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/generated/changelog.gz)
  configure_file(${GD_LINUX_RESOURCES}/changelog.in ${CMAKE_BINARY_DIR}/generated/changelog @ONLY)
  add_custom_command(
    OUTPUT ${GD_MAN_GZ} ${GD_CHANGELOG_GZ}
    COMMAND gzip -9n -c ${GD_LINUX_RESOURCES}/glimmerdrift.6 > ${GD_MAN_GZ}
    COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/generated/changelog > ${GD_CHANGELOG_GZ}
    DEPENDS ${GD_LINUX_RESOURCES}/glimmerdrift.6 ${CMAKE_BINARY_DIR}/generated/changelog
    COMMENT "Compressing the man page and the changelog")
  add_custom_target(gd_compressed_docs ALL DEPENDS ${GD_MAN_GZ} ${GD_CHANGELOG_GZ})
  install(FILES ${GD_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${GD_LINUX_RESOURCES}/copyright ${GD_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glimmerdrift)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)  # the settings dialog opens the molecule folder
  # The long description; CPack puts the summary above it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Glimmerdrift fills the screen with a turning ball-and-stick model of one of
28 built-in molecules, caffeine, dopamine and melatonin among them, and
writes its name over it. The model grows in, changes its colours, sizes and
drawing modes, bursts apart and re-forms, while glowing particles rise
through the scene. It runs as an XScreenSaver hack or on its own, and
starts itself when the session is idle on desktops without XScreenSaver.")
endif()

include(CPack)

if(TEST e2e_debian_package)
  # Installs into the machine: it needs root, and says so by skipping.
  set_tests_properties(e2e_debian_package PROPERTIES SKIP_RETURN_CODE 77)
endif()
