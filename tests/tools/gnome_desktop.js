// The tests' hands and eyes on a headless GNOME Shell (tests/e2e/gnome.sh), on the
// session bus:
//   gjs gnome_desktop.js scale CONNECTOR N    CONNECTOR's monitor at scale N, the others at
//                                             1, side by side left to right (for this run)
//   gjs gnome_desktop.js windows              a line per window: focus, app id, the
//                                             frame's size in pixels, title
//   gjs gnome_desktop.js key KEYSYM...        presses and releases each key in turn
//   gjs gnome_desktop.js shot FILE            a PNG of the whole layout, in pixels
// The shell lets only some programs see its windows and take screenshots: this one takes
// the bus names of those (a test bus has none of them).
const { Gio, GLib } = imports.gi;

const bus = Gio.DBus.session;

function call(name, path, iface, method, args, type) {
  return bus.call_sync(name, path, iface, method, args, type ?? null,
    Gio.DBusCallFlags.NONE, 10000, null).deepUnpack();
}

function ownName(name) {
  const reply = call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
    'RequestName', new GLib.Variant('(su)', [name, 4]), new GLib.VariantType('(u)'));
  if (reply[0] !== 1) throw new Error(`cannot own ${name}`);
}

// The shell learns of a name's new owner a moment later: asks again until it is let in.
function callAllowed(name, path, iface, method, args) {
  for (let attempt = 0; ; attempt++) {
    try {
      return call(name, path, iface, method, args);
    } catch (e) {
      if (attempt >= 50 || !String(e).includes('AccessDenied') && !String(e).includes('not allowed'))
        throw e;
      GLib.usleep(100000);
    }
  }
}

function setScale(connector, scale) {
  const [serial, monitors, , properties] = call('org.gnome.Mutter.DisplayConfig',
    '/org/gnome/Mutter/DisplayConfig', 'org.gnome.Mutter.DisplayConfig', 'GetCurrentState',
    null);
  const physical = properties['layout-mode']?.deepUnpack() === 2;
  let x = 0;
  const logical = [];
  monitors.forEach(([[name], modes]) => {
    const mode = modes.find(m => m[6]['is-current']?.deepUnpack()) ?? modes[0];
    const own = name === connector ? scale : 1;
    logical.push([x, 0, own, 0, logical.length === 0, [[name, mode[0], {}]]]);
    x += physical ? mode[1] : Math.round(mode[1] / own);
  });
  call('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig',
    'org.gnome.Mutter.DisplayConfig', 'ApplyMonitorsConfig',
    new GLib.Variant('(uua(iiduba(ssa{sv}))a{sv})', [serial, 1, logical, {}]));
}

function windows() {
  ownName('org.freedesktop.impl.portal.desktop.gnome');
  const [list] = callAllowed('org.gnome.Shell', '/org/gnome/Shell/Introspect',
    'org.gnome.Shell.Introspect', 'GetWindows', null);
  for (const id in list) {
    const w = list[id];
    const get = key => w[key]?.deepUnpack() ?? '';
    print(`${get('has-focus') ? 'focus' : 'other'} ${get('app-id')} ${get('width')}x${get('height')} ${get('title')}`);
  }
}

function keys(keysyms) {
  const [session] = call('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop',
    'org.gnome.Mutter.RemoteDesktop', 'CreateSession', null);
  const sessionCall = (method, args) => call('org.gnome.Mutter.RemoteDesktop', session,
    'org.gnome.Mutter.RemoteDesktop.Session', method, args);
  sessionCall('Start', null);
  // The session's keyboard comes with its first event, which the clients miss: a press
  // and release first, then time for them to take the keyboard (they see the release).
  for (const down of [true, false])
    sessionCall('NotifyKeyboardKeysym', new GLib.Variant('(ub)', [keysyms[0], down]));
  GLib.usleep(1000000);
  for (const keysym of keysyms) {
    for (const down of [true, false]) {
      sessionCall('NotifyKeyboardKeysym', new GLib.Variant('(ub)', [keysym, down]));
      GLib.usleep(50000);
    }
  }
  sessionCall('Stop', null);
}

function shot(file) {
  ownName('org.gnome.Screenshot');
  const [ok] = callAllowed('org.gnome.Shell', '/org/gnome/Shell/Screenshot',
    'org.gnome.Shell.Screenshot', 'Screenshot', new GLib.Variant('(bbs)', [false, false, file]));
  if (!ok) throw new Error(`no screenshot into ${file}`);
}

const [command, ...args] = ARGV;
if (command === 'scale')
  setScale(args[0], Number(args[1]));
else if (command === 'windows')
  windows();
else if (command === 'key')
  keys(args.map(Number));
else if (command === 'shot')
  shot(args[0]);
else
  throw new Error(`unknown command ${command}`);
