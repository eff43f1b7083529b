// Moves the pointer a little through mutter's remote-desktop interface, as a user coming back
// to a blanked lock screen does. One process from start to end: mutter ends a session as soon
// as the client that made it leaves the bus. Run with gjs on the shell's session bus.
const {Gio, GLib} = imports.gi;

const bus = Gio.DBus.session;
const service = 'org.gnome.Mutter.RemoteDesktop';

function call(path, iface, method, parameters = null) {
    return bus.call_sync(service, path, iface, method, parameters, null,
        Gio.DBusCallFlags.NONE, 5000, null);
}

const [session] = call('/org/gnome/Mutter/RemoteDesktop', service, 'CreateSession')
    .deepUnpack();
const sessionIface = `${service}.Session`;
call(session, sessionIface, 'Start');
for (let step = 0; step < 5; ++step) {
    call(session, sessionIface, 'NotifyPointerMotionRelative',
        new GLib.Variant('(dd)', [10.0, 10.0]));
    GLib.usleep(200000);
}
call(session, sessionIface, 'Stop');
