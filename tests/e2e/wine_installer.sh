#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix: a silent install puts the .scr into
# the system folder with our version, name, icon and manifest, registers the uninstaller
# and (with /CURRENT) makes it the current saver; the installed .scr runs; the uninstaller
# takes away what the install added and nothing else: the current-saver value only while
# it still names us, the user's settings only when asked.
BUILD=$(cd "$(dirname "$1")" && pwd)
unset WINEPREFIX  # always a prefix of our own, as on a machine that never had it
source "$(dirname "$0")/wine_lib.sh" "$1"
setup_wine

UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimmerdrift'
SETTINGS_KEY='HKCU\Software\Glimmerdrift'
SCR_WIN='C:\windows\system32\glimmerdrift.scr'
SCR_FILE=$WINEPREFIX/drive_c/windows/system32/glimmerdrift.scr
UNINSTALLER_FILE=$WINEPREFIX/drive_c/Program\ Files/Glimmerdrift/uninstall.exe
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
[ -n "$VERSION" ] || fail "no project version in $BUILD/CMakeCache.txt"

cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/package" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack could not build the installer"; }
INSTALLER=$WORK/package/Glimmerdrift-$VERSION-setup.exe
[ -f "$INSTALLER" ] || fail "no installer $INSTALLER"
echo "installer: $(basename "$INSTALLER"), $(($(stat -c %s "$INSTALLER") / 1024)) KiB"

# What the tests compare before the install and after the uninstall: every file of the
# prefix's drive but the temporary ones, and the registry keys an install touches.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -path './windows/temp' \
    -prune -o -print | sort)
  for key in "$UNINSTALL_KEY" 'HKCU\Control Panel\Desktop' "$SETTINGS_KEY"; do
    echo "== $key"
    timeout 60 wine reg query "$key" /s 2>/dev/null | tr -d '\r' | sort || true
  done
}

key_exists() {
  timeout 60 wine reg query "$1" >/dev/null 2>&1
}

run_installer() {  # arguments of the installer
  timeout 180 wine "$INSTALLER" "$@" >>"$WORK/out" 2>&1 || fail "the installer $* failed ($?)"
  [ -f "$SCR_FILE" ] || fail "the installer $* put no glimmerdrift.scr into system32"
}

# The uninstaller copies itself to the temporary folder and returns at once; it is done
# when its own file is gone.
run_uninstaller() {  # arguments of the uninstaller
  timeout 60 wine 'C:\Program Files\Glimmerdrift\uninstall.exe' "$@" >>"$WORK/out" 2>&1 ||
    fail "the uninstaller $* failed"
  local deadline=$((SECONDS + 60))
  while [ -e "$UNINSTALLER_FILE" ] || [ -e "$SCR_FILE" ]; do
    [ $SECONDS -lt $deadline ] || fail "the uninstaller $* left its files"
    sleep 0.2
  done
  # Its registry work is done before its last file goes; wait for its process all the same.
  deadline=$((SECONDS + 30))
  while key_exists "$UNINSTALL_KEY"; do
    [ $SECONDS -lt $deadline ] || fail "the uninstaller $* left its entry"
    sleep 0.2
  done
}

# The data of a value, spaces and all.
reg_text() {  # key name
  timeout 60 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^    $2    REG_[A-Z_]*    //p" || true
}

expect_value() {  # key name data
  local data
  data=$(reg_text "$1" "$2")
  [ "$data" = "$3" ] || fail "$1\\$2 is '$data', expected '$3'"
}

# The user's own settings, there before the install, and the screen-saver switch as
# Windows has it from the start (a fresh Wine prefix has none).
reg_set "$SETTINGS_KEY" isShowFPS REG_DWORD 1
reg_set 'HKCU\Control Panel\Desktop' ScreenSaveActive REG_SZ 1
snapshot >"$WORK/before"

# --- 1: silent install, made the current saver ------------------------------------------------
run_installer /S /CURRENT
timeout 60 wine "$BUILD/resource_info.exe" "$SCR_WIN" 2>&1 | tr -d '\r' >"$WORK/info"
cat "$WORK/info"
for line in "file-version=$VERSION.0" "FileVersion=$VERSION" "ProductVersion=$VERSION" \
  "CompanyName=The Glimmerdrift project" "ProductName=Glimmerdrift" "string-1=Glimmerdrift" \
  "icon-sizes=16,20,24,32,40,48,64,96,128,256" "dpi-awareness=PerMonitorV2, PerMonitor" \
  "manifest=valid"; do
  grep -qxF "$line" "$WORK/info" || fail "the installed .scr lacks '$line'"
done

expect_value "$UNINSTALL_KEY" DisplayVersion "$VERSION"
expect_value "$UNINSTALL_KEY" DisplayIcon "$SCR_WIN,0"
expect_value "$UNINSTALL_KEY" Publisher "The Glimmerdrift project"
expect_value "$UNINSTALL_KEY" DisplayName "Glimmerdrift screen saver"
size=$(reg_data "$UNINSTALL_KEY" EstimatedSize)
scr_kib=$(($(stat -c %s "$SCR_FILE") / 1024))
[ $((size)) -ge "$scr_kib" ] || fail "EstimatedSize $size KiB is less than the .scr's $scr_kib KiB"
reg_text "$UNINSTALL_KEY" UninstallString | grep -qF 'Glimmerdrift\uninstall.exe' ||
  fail "no UninstallString"
[ -f "$UNINSTALLER_FILE" ] || fail "no uninstaller in Program Files\\Glimmerdrift"
expect_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE "$SCR_WIN"
expect_value 'HKCU\Control Panel\Desktop' ScreenSaveActive 1

# The installed saver runs, as the system starts it.
PROGRAM=$SCR_WIN
start_full_screen /s
close_with_key q

run_uninstaller /S
snapshot >"$WORK/after"
diff "$WORK/before" "$WORK/after" >"$WORK/diff" || { cat "$WORK/diff" >&2; fail "the uninstall did not leave the prefix as it was"; }

# --- 2: another saver chosen since; the settings removed on request ---------------------------
run_installer /S /CURRENT
reg_set 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE REG_SZ 'C:\windows\system32\other.scr'
run_uninstaller /S /REMOVESETTINGS
expect_value 'HKCU\Control Panel\Desktop' SCRNSAVE.EXE 'C:\windows\system32\other.scr'
! key_exists "$SETTINGS_KEY" || fail "/REMOVESETTINGS left the user's settings"
[ ! -e "$WINEPREFIX/drive_c/Program Files/Glimmerdrift" ] || fail "the uninstaller left its folder"
echo "wine installer: ok"
