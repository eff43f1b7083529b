// A stand-in for GDM on the private system bus, as far as GNOME Shell asks for it: the
// shell builds its lock screen only when the display manager reports a version
// (org.gnome.DisplayManager.Manager.Version) and logind's seats folder exists. Without it the
// headless shell never locks. Run with gjs; DBUS_SYSTEM_BUS_ADDRESS names the private bus.
const {Gio, GLib} = imports.gi;

const managerXml = `<node>
  <interface name="org.gnome.DisplayManager.Manager">
    <property name="Version" type="s" access="read"/>
  </interface>
</node>`;

const manager = Gio.DBusExportedObject.wrapJSObject(managerXml, {
    get Version() {
        return '50.0';
    },
});

const loop = new GLib.MainLoop(null, false);
Gio.bus_own_name(Gio.BusType.SYSTEM, 'org.gnome.DisplayManager', Gio.BusNameOwnerFlags.NONE,
    connection => manager.export(connection, '/org/gnome/DisplayManager/Manager'),
    null,
    () => loop.quit());
loop.run();
