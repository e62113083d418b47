# Sourced by the test scripts: a fresh, quiet Wine prefix for the Windows build, and one
# wineserver for it that stays up until `wineserver -k`.
#
# Debian's wineserver wrapper starts every server with -p0: it ends the moment the last
# Wine process ends, taking the desktop and the system processes down with it, and a Wine
# command that starts during that shutdown can fail (the tests once lost a `wine reg add`
# this way). `wineserver -p` only takes effect when no server runs (while the server of an
# earlier command is still ending it gives up quietly), so wait for that one to be gone,
# then start the persistent server before any other Wine command.
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d /tmp/gd-wine.XXXXXX)
  export WINEPREFIX
fi
gd_wine_fresh=0
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 300 wineboot --init >/dev/null 2>&1 || true
  gd_wine_fresh=1
  # A new prefix's profile folders are links to $HOME, and Windows names are case-blind: a
  # checkout at ~/glimmerdrift would be the saver's molecule folder
  # (Documents\Glimmerdrift). The tests get folders of the prefix's own.
  for gd_folder in "$WINEPREFIX"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos,Templates}; do
    if [ -L "$gd_folder" ]; then rm -f "$gd_folder" && mkdir -p "$gd_folder"; fi
  done
  unset gd_folder
fi
timeout 60 wineserver -w >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 || true
# The session's system processes (services, the desktop) start now, holding nothing of the
# caller open: they live as long as the server, and an output pipe they inherited would
# keep a later `$(wine ...)` from ever ending.
timeout 120 wine winedbg --command "info wnd" </dev/null >/dev/null 2>&1 || true

gd_wine_set() {  # key name type data
  local out
  out=$(timeout 60 wine reg add "$1" /v "$2" /t "$3" /d "$4" /f 2>&1) || {
    echo "wine-env: cannot set $1\\$2: $out" >&2
    return 1
  }
}
if [ "$gd_wine_fresh" = 1 ]; then
  gd_wine_set 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N
  gd_wine_set 'HKCU\Software\Wine\WineDbg' ShowCrashDialog REG_DWORD 0
  gd_wine_set 'HKCU\Software\Wine\Fonts\Replacements' Arial REG_SZ 'Liberation Sans'
fi
unset gd_wine_fresh
