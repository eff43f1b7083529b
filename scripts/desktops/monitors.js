// gjs monitors.js state | apply LAYOUT | shot X Y W H FILE
//
// mutter's monitors on the session bus, for the real-desktop suite.
//   state: one line a monitor that is on: CONNECTOR X Y SCALE WIDTH HEIGHT PRIMARY, the
//          place in the layout and the size in the layout's own units, then the layout
//          mode (logical or physical) on a line of its own.
//   apply: a temporary configuration (ApplyMonitorsConfig method 1); LAYOUT is
//          "CONNECTOR:X:Y:SCALE[:primary];..." and every monitor left out is switched off.
//   shot:  GNOME Shell's screenshot of one area of the layout into FILE.
const {Gio, GLib} = imports.gi;

const bus = Gio.DBus.session;
const call = (dest, path, iface, method, args, type) =>
    bus.call_sync(dest, path, iface, method, args, type ? new GLib.VariantType(type) : null,
        Gio.DBusCallFlags.NONE, 20000, null);
const displayConfig = (method, args, type) =>
    call('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig',
        'org.gnome.Mutter.DisplayConfig', method, args, type);

function currentState() {
    const [serial, monitors, logical, properties] = displayConfig('GetCurrentState', null,
        '(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})').deepUnpack();
    // Each monitor's current mode; for one that is off, the mode it would take.
    const modes = {};
    const flag = (props, name) => props[name] && props[name].deepUnpack();
    for (const [monitorId, monitorModes] of monitors) {
        for (const [id, width, height, , , , props] of monitorModes) {
            if (flag(props, 'is-current') || (!modes[monitorId[0]] && flag(props, 'is-preferred')))
                modes[monitorId[0]] = {id, width, height};
        }
    }
    const mode = properties['layout-mode'] ? properties['layout-mode'].deepUnpack() : 2;
    return {serial, modes, logical, isLogical: mode === 1};
}

const [command, ...rest] = ARGV;
if (command === 'state') {
    const state = currentState();
    for (const [x, y, scale, transform, primary, monitorIds] of state.logical) {
        for (const monitorId of monitorIds) {
            const mode = state.modes[monitorId[0]];
            const turned = transform % 2 === 1;
            let width = turned ? mode.height : mode.width;
            let height = turned ? mode.width : mode.height;
            if (state.isLogical) {
                width = Math.round(width / scale);
                height = Math.round(height / scale);
            }
            print(`${monitorId[0]} ${x} ${y} ${scale} ${width} ${height} ${primary}`);
        }
    }
    print(state.isLogical ? 'logical' : 'physical');
} else if (command === 'apply') {
    const state = currentState();
    const logical = rest[0].split(';').filter(entry => entry).map(entry => {
        const [connector, x, y, scale, primary] = entry.split(':');
        return new GLib.Variant('(iiduba(ssa{sv}))', [parseInt(x), parseInt(y),
            parseFloat(scale), 0, primary === 'primary',
            [[connector, state.modes[connector].id, {}]]]);
    });
    displayConfig('ApplyMonitorsConfig', GLib.Variant.new_tuple([
        new GLib.Variant('u', state.serial), new GLib.Variant('u', 1),
        GLib.Variant.new_array(new GLib.VariantType('(iiduba(ssa{sv}))'), logical),
        new GLib.Variant('a{sv}', {})]), null);
} else if (command === 'shot') {
    // GNOME 43 answers org.gnome.Screenshot's name; GNOME 51 only the settings daemon's,
    // which the helper takes on the private bus, where no settings daemon runs.
    call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'RequestName',
        new GLib.Variant('(su)', ['org.gnome.SettingsDaemon.MediaKeys', 4]), null);
    const [x, y, width, height] = rest.slice(0, 4).map(value => parseInt(value));
    call('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot',
        'org.gnome.Shell.Screenshot', 'ScreenshotArea',
        new GLib.Variant('(iiiibs)', [x, y, width, height, false, rest[4]]), null);
} else {
    printerr('usage: gjs monitors.js state | apply LAYOUT | shot X Y W H FILE');
    imports.system.exit(2);
}
