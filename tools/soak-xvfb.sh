#!/usr/bin/env bash
# Ten real minutes of the saver full screen under Xvfb at 1920x1080 (by hand, not in CI):
# prints its resident memory every minute and fails when minute 10 is more than 2 MiB
# above or below minute 2. Keeps a screenshot of minute 5 in $GD_SOAK_SHOTS (default
# /tmp) and the saver's log beside it.
#
#   tools/soak-xvfb.sh [build/glimmerdrift] [minutes]    (DISPLAY number: GD_SOAK_DISPLAY, 99)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/glimmerdrift}")
minutes=${2:-10}
shots=${GD_SOAK_SHOTS:-/tmp}
work=$(mktemp -d /tmp/gd-soak.XXXXXX)
export DISPLAY=:${GD_SOAK_DISPLAY:-99}
# No X screen saver or DPMS: the saver ends when they turn on (after 10 idle minutes).
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp -noreset -s 0 -dpms >/dev/null 2>&1 &
xvfb=$!
saver=
cleanup() {
  [ -z "$saver" ] || kill "$saver" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export GLIMMERDRIFT_LOG=$work/log GLIMMERDRIFT_NO_DIALOGS=1
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$program" -root >"$work/out" 2>&1 &
saver=$!

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$saver/status"; }
declare -A rss
for minute in $(seq 1 "$minutes"); do
  sleep 60
  kill -0 "$saver" 2>/dev/null || { echo "the saver ended early"; cat "$work/out"; exit 1; }
  rss[$minute]=$(rss_kib)
  echo "minute $minute: RSS ${rss[$minute]} KiB; so far $(grep -c '^molecule:' "$GLIMMERDRIFT_LOG" || true)" \
    "molecules, $(grep -c '^look:' "$GLIMMERDRIFT_LOG" || true) looks; last: $(tail -n 1 "$GLIMMERDRIFT_LOG")"
  if [ "$minute" = 5 ]; then
    import -window root "$shots/gd-soak-minute5.png"
  fi
done
cp "$GLIMMERDRIFT_LOG" "$shots/gd-soak.log"
first=${rss[2]:-${rss[1]}}
last=${rss[$minutes]}
diff=$((last - first))
echo "RSS minute 2: $first KiB, minute $minutes: $last KiB, change ${diff} KiB"
[ "${diff#-}" -le 2048 ] || { echo "FAIL: RSS moved by more than 2 MiB"; exit 1; }
echo "soak under Xvfb: ok"
