#!/usr/bin/env bash
# The Debian package from end to end, as a user of XScreenSaver meets it: CPack builds it,
# lintian finds no error, it installs into this machine with its files where XScreenSaver
# looks, the settings' menu entry with its icons and the idle watcher's user unit, which
# systemd accepts, the real XScreenSaver daemon of an ordinary user runs it on activation
# and ends it on deactivation, and removing the package leaves none of its files.
#
# It installs into the machine, so it needs root (CI has it) and skips otherwise; it puts
# the machine back as it found it: the package removed, the test user deleted.
set -euo pipefail
PROGRAM=$(realpath "$1")
BUILD=$(dirname "$PROGRAM")
TEST_USER=gdtest
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: installs a package into the machine; run as root"
  exit 77
fi
if dpkg-query -W -f='${Status}' glimmerdrift 2>/dev/null | grep -q ' installed'; then
  echo "SKIP: a glimmerdrift package is installed already; not touching it"
  exit 77
fi

WORK=$(mktemp -d /tmp/gd-deb.XXXXXX)
chmod 755 "$WORK"
LOG=$WORK/hack.log
INSTALLED=0
MADE_USER=0
XVFB_PID=
DAEMON_PID=

as_user() {
  runuser -u "$TEST_USER" -- env -i HOME="/home/$TEST_USER" USER="$TEST_USER" \
    PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" GLIMMERDRIFT_LOG="$LOG" \
    GLIMMERDRIFT_NO_DIALOGS=1 "$@"
}

remove_package() {
  apt-get -o DPkg::Lock::Timeout=300 remove -y glimmerdrift >>"$WORK/apt.log" 2>&1
}

cleanup() {
  [ -z "$DAEMON_PID" ] || kill "$DAEMON_PID" 2>/dev/null || true
  if [ "$MADE_USER" = 1 ]; then
    # The user was made for this test: every process it has, the test started.
    for pid in $(pgrep -u "$TEST_USER" || true); do kill "$pid" 2>/dev/null || true; done
    sleep 0.2
    userdel -r "$TEST_USER" >/dev/null 2>&1 || true
  fi
  [ "$INSTALLED" = 0 ] || remove_package || true
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in hack.log daemon.log apt.log; do
    [ -s "$WORK/$f" ] && { echo "--- $f ---" >&2; tail -40 "$WORK/$f" >&2; }
  done
  exit 1
}

wait_for() {  # seconds description command...
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "$what"
    sleep 0.1
  done
}

# --- The package ----------------------------------------------------------------------------
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK/package" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack could not build the package"; }
DEB=$(ls "$WORK"/package/glimmerdrift_*.deb)
echo "package: $(basename "$DEB"), $(($(stat -c %s "$DEB") / 1024)) KiB"
dpkg-deb -f "$DEB" >"$WORK/control"
cat "$WORK/control"
for field in "Package: glimmerdrift" "Section: x11" "Priority: optional" "Suggests: xscreensaver" \
  "Maintainer: The Glimmerdrift project <"; do
  grep -q "^$field" "$WORK/control" || fail "the package has no '$field'"
done
for library in libc6 libx11-6 libglx0 libstdc++6; do
  grep -q "^Depends:.*\b$library\b" "$WORK/control" || fail "no computed dependency on $library"
done
grep -q '^ [A-Z]' "$WORK/control" || fail "the package has no long description"

lintian --fail-on error --suppress-tags-from-file /dev/null "$DEB" >"$WORK/lintian.log" 2>&1 ||
  { cat "$WORK/lintian.log" >&2; fail "lintian reports errors"; }
sed 's/^/lintian: /' "$WORK/lintian.log"

# --- Installed where XScreenSaver looks -------------------------------------------------------
apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "$DEB" >"$WORK/apt.log" 2>&1 ||
  fail "the package does not install"
INSTALLED=1
dpkg-query -L glimmerdrift >"$WORK/files"
[ -x /usr/libexec/xscreensaver/glimmerdrift ] || fail "no hack in /usr/libexec/xscreensaver"
[ "$(readlink -f /usr/bin/glimmerdrift)" = /usr/libexec/xscreensaver/glimmerdrift ] ||
  fail "/usr/bin/glimmerdrift does not lead to the hack"
[ -f /usr/share/xscreensaver/config/glimmerdrift.xml ] || fail "no option file for XScreenSaver"
[ -f /usr/share/man/man6/glimmerdrift.6.gz ] || fail "no man page in section 6"
glimmerdrift --help | grep -q -- '-molecules' || fail "glimmerdrift on the PATH does not answer --help"
# The settings' menu entry, named as the windows' app id, and its icon in every size.
ENTRY=/usr/share/applications/glimmerdrift.desktop
grep -q '^Exec=glimmerdrift -c$' "$ENTRY" 2>/dev/null || fail "no menu entry opening the settings"
for size in 16 24 32 48 64 128 256; do
  identify -format '%wx%h' "/usr/share/icons/hicolor/${size}x$size/glimmerdrift.png" 2>/dev/null |
    grep -qx "${size}x$size" || fail "no ${size}x$size icon"
done

# The idle watcher's user unit: there, accepted by systemd, enabled for nobody.
UNIT=/usr/lib/systemd/user/glimmerdrift-idle.service
[ -f "$UNIT" ] || fail "no systemd user unit for the idle watcher"
grep -q '^ExecStart=glimmerdrift --watch-idle$' "$UNIT" || fail "the unit does not start the watcher"
grep -q '^WantedBy=graphical-session.target$' "$UNIT" || fail "the unit is not for the graphical session"
mkdir -m 700 "$WORK/runtime"
XDG_RUNTIME_DIR=$WORK/runtime systemd-analyze --user --man=no verify "$UNIT" >"$WORK/verify.log" 2>&1 ||
  { cat "$WORK/verify.log" >&2; fail "systemd-analyze does not accept the unit"; }
[ ! -e /etc/systemd/user/graphical-session.target.wants/glimmerdrift-idle.service ] ||
  fail "the package enabled the idle watcher for everyone"

# --- The XScreenSaver daemon of an ordinary user runs it ---------------------------------------
if ! id "$TEST_USER" >/dev/null 2>&1; then
  useradd -m "$TEST_USER"
  MADE_USER=1
fi
for n in $(seq 240 260); do
  [ -e "/tmp/.X${n}-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset -ac >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  wait_for 10 "Xvfb :$n does not answer" xdpyinfo && break
done
cat >"/home/$TEST_USER/.xscreensaver" <<'CONF'
mode:		one
selected:	0
timeout:	1:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
programs:	GL: "Glimmerdrift" glimmerdrift -root \n
CONF
chown "$TEST_USER:" "/home/$TEST_USER/.xscreensaver"
: >"$LOG"
chown "$TEST_USER:" "$LOG"

as_user xscreensaver -no-splash -verbose >"$WORK/daemon.log" 2>&1 &
DAEMON_PID=$!
wait_for 20 "the XScreenSaver daemon does not answer" as_user xscreensaver-command -time

as_user xscreensaver-command -activate >/dev/null
wait_for 30 "the daemon did not start the hack" grep -q '^first-frame:' "$LOG"
# -root draws into the window the daemon gives it in XSCREENSAVER_WINDOW.
grep -q '^mode: hosted [1-9]' "$LOG" || fail "the hack did not draw into the daemon's window"
wait_for 30 "the hack built no molecule" grep -q '^molecule:' "$LOG"
sleep 3  # the model grows in over 5 s
import -window root "$WORK/active.png"
[ -z "${GD_E2E_SHOTS:-}" ] || cp "$WORK/active.png" "$GD_E2E_SHOTS/xscreensaver-active.png"
lit=$(convert "$WORK/active.png" -colorspace gray -threshold 12% -format '%[fx:mean]' info:)
awk -v f="$lit" 'BEGIN { exit !(f > 0.003) }' || fail "nothing drawn on the screen (lit share $lit)"

as_user xscreensaver-command -deactivate >/dev/null
wait_for 20 "the hack did not end on deactivation" grep -q '^exit' "$LOG"
wait_for 10 "the hack's process is still there" bash -c "! pgrep -u $TEST_USER -x glimmerdrift"
as_user xscreensaver-command -exit >/dev/null 2>&1 || true
wait_for 10 "the daemon does not exit" bash -c "! kill -0 $DAEMON_PID"
DAEMON_PID=

# --- Removed without a trace ------------------------------------------------------------------
remove_package || fail "the package does not remove"
INSTALLED=0
status=$(dpkg-query -W -f='${db:Status-Status}' glimmerdrift 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "the package is still '$status'"
while read -r path; do
  [ -d "$path" ] && [ ! -L "$path" ] && continue  # folders shared with other packages
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left after removal"
done <"$WORK/files"
echo "debian package: ok"
