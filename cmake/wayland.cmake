# The Wayland backend's build: the client library, EGL, and the protocol code that
# wayland-scanner generates from the XML of wayland-protocols (and of protocols/ for the
# ones Debian ships no XML of, and of plasma-wayland-protocols for the idle watcher).
# Included by CMakeLists.txt on Linux; defines gd_wayland_protocols and GD_WAYLAND_SOURCES.
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client wayland-cursor wayland-egl egl)
# The dialog's title bar and close button: the compositor's where it offers xdg-decoration,
# else drawn by libdecor's plugin.
pkg_check_modules(DECOR REQUIRED IMPORTED_TARGET libdecor-0)
pkg_get_variable(GD_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(GD_WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT GD_WAYLAND_PROTOCOLS_DIR OR NOT GD_WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-protocols and wayland-scanner are needed (libwayland-dev, wayland-protocols)")
endif()

set(GD_WAYLAND_XML
    ${GD_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
    ${GD_WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
    ${GD_WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml
    ${GD_WAYLAND_PROTOCOLS_DIR}/unstable/idle-inhibit/idle-inhibit-unstable-v1.xml
    ${GD_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml
    ${GD_WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml)
# The idle watcher's source on compositors without ext-idle-notify (sway 1.7).
find_file(GD_KDE_IDLE_XML idle.xml PATHS /usr/share/plasma-wayland-protocols
          PATH_SUFFIXES plasma-wayland-protocols NO_CACHE)
if(NOT GD_KDE_IDLE_XML)
  message(FATAL_ERROR "the org_kde_kwin_idle protocol is needed (plasma-wayland-protocols)")
endif()
list(APPEND GD_WAYLAND_XML ${GD_KDE_IDLE_XML})
file(GLOB GD_WAYLAND_OWN_XML CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/wayland/protocols/*.xml)
list(APPEND GD_WAYLAND_XML ${GD_WAYLAND_OWN_XML})

set(GD_WAYLAND_GENERATED ${CMAKE_BINARY_DIR}/generated/wayland)
# Appends the client header and code of protocol `xml` to the list `out`; with SERVER,
# the server header and code instead, in a folder of their own.
function(gd_wayland_protocol xml out)
  get_filename_component(name ${xml} NAME_WE)
  set(side client)
  set(dir ${GD_WAYLAND_GENERATED})
  if("SERVER" IN_LIST ARGN)
    set(side server)
    set(dir ${GD_WAYLAND_GENERATED}-server)
  endif()
  set(header ${dir}/${name}-${side}-protocol.h)
  set(code ${dir}/${name}-protocol.c)
  add_custom_command(
    OUTPUT ${header} ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${GD_WAYLAND_SCANNER} ${side}-header ${xml} ${header}
    COMMAND ${GD_WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml}
    COMMENT "Generating the Wayland protocol code of ${name} (${side})"
    VERBATIM)
  set(${out} ${${out}} ${header} ${code} PARENT_SCOPE)
endfunction()

set(GD_WAYLAND_PROTOCOL_SOURCES "")
foreach(xml ${GD_WAYLAND_XML})
  gd_wayland_protocol(${xml} GD_WAYLAND_PROTOCOL_SOURCES)
endforeach()
add_library(gd_wayland_protocols STATIC ${GD_WAYLAND_PROTOCOL_SOURCES})
target_include_directories(gd_wayland_protocols SYSTEM PUBLIC ${GD_WAYLAND_GENERATED})
target_link_libraries(gd_wayland_protocols PUBLIC PkgConfig::WAYLAND)

file(GLOB GD_WAYLAND_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/wayland/*.cpp)

# The tests' virtual keyboard and pointer (tests/e2e/wayland/compositor.sh), on compositors
# that offer them.
set(GD_INPUT_PROTOCOLS "")
foreach(xml virtual-keyboard-unstable-v1 wlr-virtual-pointer-unstable-v1)
  gd_wayland_protocol(${CMAKE_SOURCE_DIR}/tests/tools/protocols/${xml}.xml GD_INPUT_PROTOCOLS)
endforeach()
add_executable(glimmerdrift_wl_input tests/tools/wl_input.c ${GD_INPUT_PROTOCOLS})
target_link_libraries(glimmerdrift_wl_input PRIVATE gd_wayland_protocols PkgConfig::XKBCOMMON)
target_compile_options(glimmerdrift_wl_input PRIVATE ${GD_WARNINGS})

# The KWin tests' keys and pointer (tests/e2e/kwin.sh), through KWin's fake input.
find_file(GD_FAKE_INPUT_XML fake-input.xml PATHS /usr/share/plasma-wayland-protocols
          PATH_SUFFIXES plasma-wayland-protocols NO_CACHE)
set(GD_FAKE_INPUT_PROTOCOL "")
gd_wayland_protocol(${GD_FAKE_INPUT_XML} GD_FAKE_INPUT_PROTOCOL)
add_executable(glimmerdrift_kwin_input tests/tools/kwin_input.c ${GD_FAKE_INPUT_PROTOCOL})
target_link_libraries(glimmerdrift_kwin_input PRIVATE gd_wayland_protocols)
target_compile_options(glimmerdrift_kwin_input PRIVATE ${GD_WARNINGS})

# The idle watcher's stand-in compositor (tests/e2e/idle_watch_notifier.sh): the server
# side of the idle protocols.
pkg_check_modules(WAYLAND_SERVER REQUIRED IMPORTED_TARGET wayland-server)
set(GD_IDLE_SERVER_SOURCES "")
foreach(xml ${GD_WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml
            ${GD_KDE_IDLE_XML})
  gd_wayland_protocol(${xml} GD_IDLE_SERVER_SOURCES SERVER)
endforeach()
add_executable(glimmerdrift_idle_compositor tests/tools/idle_compositor.c ${GD_IDLE_SERVER_SOURCES})
target_include_directories(glimmerdrift_idle_compositor PRIVATE ${GD_WAYLAND_GENERATED}-server)
target_link_libraries(glimmerdrift_idle_compositor PRIVATE PkgConfig::WAYLAND_SERVER)
target_compile_options(glimmerdrift_idle_compositor PRIVATE ${GD_WARNINGS})
