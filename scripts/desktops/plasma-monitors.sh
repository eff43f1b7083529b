# Plasma with a monitor beside the panel: plasmashell on "kwin_wayland --virtual" with two
# outputs side by side, the left one (Virtual-0) the panel, named by
# QUILLHAVEN_PANEL_CONNECTOR. Plasma numbers its screens by priority (0 the primary) and a
# desktop follows its number, so a primary swap or the panel switched off moves the desktops
# between the outputs. Sourced by scripts/test-desktops.

# The image of the desktop on the output at X in the layout (Plasma's screen with that
# geometry), or nothing.
pimage_at() {  # pimage_at X
    pscript "for (var i = 0; i < screenCount; ++i) {
  if (screenGeometry(i).x !== $1) continue;
  var d = desktops().filter(function (d) { return d.screen === i; })[0];
  if (!d) continue;
  d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
  print(d.readConfig('Image'));
}"
    echo "$out"
}
pset_at() {  # pset_at X IMAGE
    pscript "for (var i = 0; i < screenCount; ++i) {
  if (screenGeometry(i).x !== $1) continue;
  var d = desktops().filter(function (d) { return d.screen === i; })[0];
  d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
  d.writeConfig('Image', 'file://$2');
}"
}
generated_at() { pimage_at "$1" | grep -q "/Quillhaven/Generated/quillhaven-"; }
not_generated_at() { [ -n "$(pimage_at "$1")" ] && ! generated_at "$1"; }
band_on_panel_alone() { generated_at 0 && not_generated_at 1728; }
no_band_anywhere() { ! generated_at 0 && ! generated_at 1728; }
both_at() { echo "panel: $(pimage_at 0 | sed 's|.*/||'); monitor: $(pimage_at 1728 | sed 's|.*/||')"; }

run_plasma_monitors() {  # run_plasma_monitors [NAME]
    local name=${1:-plasma-monitors}
    local started=$SECONDS
    new_sandbox
    export QUILLHAVEN_DESKTOP=plasma QUILLHAVEN_NOTCH_HEIGHT=64 XDG_CURRENT_DESKTOP=KDE
    export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 QUILLHAVEN_PANEL_CONNECTOR=Virtual-0
    start_bus session DBUS_SESSION_BUS_ADDRESS
    unset DISPLAY WAYLAND_DISPLAY
    # The packaged binary carries a file capability that a container may refuse; a copy has
    # none.
    cp "$(command -v kwin_wayland)" "$sandbox/kwin_wayland"
    "$sandbox/kwin_wayland" --virtual --output-count 2 --width 1728 --height 1117 \
        --socket quillhaven-kwin >"$sandbox/kwin.log" 2>&1 &
    pids+=($!)
    export WAYLAND_DISPLAY=quillhaven-kwin QT_QPA_PLATFORM=wayland
    wait_for 30 test -S "$XDG_RUNTIME_DIR/quillhaven-kwin"
    plasma_services_up 5
    plasma_shell_up
    local up=$?
    record "$name" "plasmashell up with two outputs" "$up" \
        "$(plasmashell --version 2>/dev/null); $(kscreen-doctor -o 2>/dev/null | grep -c Output) outputs"
    if [ "$up" != 0 ]; then
        stop_all
        return
    fi
    local panel_picture monitor_picture
    panel_picture=$(picture "panel own.png" 40 120 200)
    monitor_picture=$(picture "monitor own.png" 200 60 40)
    pset_at 0 "$panel_picture"
    pset_at 1728 "$monitor_picture"
    sleep 1
    app_start
    cli --enable
    wait_for 30 generated_at 0
    generated_at 0 && pimage_at 1728 | grep -qF "monitor own.png"
    record "$name" "two outputs: only the panel's desktop processed" "$?" "$(both_at)"

    # The monitor made primary: Plasma gives it screen 0 and with it the panel's desktop. Qt
    # before 6.5 is not told of the new order on Wayland (kde_output_order_v1), so the app
    # sees it when its reading of the desktops runs out (30 s) or plasmashell saves them.
    kscreen-doctor output.Virtual-1.priority.1 >/dev/null 2>&1
    local t0
    t0=$(date +%s.%N)
    sleep 2
    wait_for 40 band_on_panel_alone
    record "$name" "primary swapped: the band stays on the panel alone" "$?" \
        "$(both_at); after $(seconds_since "$t0") s"

    # The panel switched off (the lid closed): no desktop shows a processed picture.
    kscreen-doctor output.Virtual-0.disable >/dev/null 2>&1
    t0=$(date +%s.%N)
    sleep 2
    wait_for 40 no_band_anywhere
    local lid_ok=1
    no_band_anywhere && app_enabled && lid_ok=0
    record "$name" "panel off: the user's own pictures, the effect on" "$lid_ok" \
        "$(both_at); after $(seconds_since "$t0") s"
    kscreen-doctor output.Virtual-0.enable output.Virtual-0.position.0,0 \
        output.Virtual-1.position.1728,0 >/dev/null 2>&1
    sleep 2
    wait_for 15 band_on_panel_alone
    record "$name" "panel on again: the band back on the panel alone" "$?" "$(both_at)"

    cli --disable
    ! generated_at 0 && ! generated_at 1728 && [ -n "$(pimage_at 0)" ]
    record "$name" "switched off: no processed picture on either output" "$?" "$(both_at)"
    app_stop
    stop_all
    unset QUILLHAVEN_PANEL_CONNECTOR
    timings+=("$name|$((SECONDS - started))")
}
