# The idle watcher's system side on Linux (glimmerdrift --watch-idle): MIT-SCREEN-SAVER
# (libXss) for X11's idle time, sd-bus (libsystemd) for GNOME's idle monitor and for what
# holds the saver off or locks the session; the saver follows the same lock, the X screen
# saver and DPMS (libXext). Included by CMakeLists.txt on Linux.
pkg_check_modules(XSS REQUIRED IMPORTED_TARGET xscrnsaver)
pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
target_sources(gd_system PRIVATE
  platform/linux/idle_system.cpp platform/posix/mutter_idle_source.cpp
  platform/posix/saver_process.cpp platform/posix/session_bus.cpp
  platform/posix/session_lock.cpp)
target_link_libraries(gd_system PUBLIC PkgConfig::XSS PkgConfig::XEXT PkgConfig::SYSTEMD)
