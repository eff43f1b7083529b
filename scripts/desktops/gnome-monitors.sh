# GNOME with a monitor beside the panel: headless GNOME Shell with two virtual monitors, the
# panel named by QUILLHAVEN_PANEL_CONNECTOR (virtual monitors are never built in). Each
# monitor is read through the shell's own screenshot of its area. Sourced by
# scripts/test-desktops.

monitors() { gjs "$root/scripts/desktops/monitors.js" "$@"; }
# "x y width height" of CONNECTOR in the layout, or nothing when it is off.
monitor_area() { monitors state | awk -v c="$1" '$1 == c { print $2, $3, $5, $6 }'; }
monitor_shot() {  # monitor_shot CONNECTOR FILE
    local area
    area=$(monitor_area "$1")
    [ -n "$area" ] || return 1
    rm -f "$2"
    # shellcheck disable=SC2086
    monitors shot $area "$2" >/dev/null 2>&1 && [ -s "$2" ]
}
# The mean difference of the lower halves of two pictures of one size, in levels of 255:
# the shell's top bar and the app's window stay above.
mean_levels() {  # mean_levels A B
    convert "$1" -gravity south -crop 100%x50%+0+0 +repage "$sandbox/levels-a.png" &&
        convert "$2" -gravity south -crop 100%x50%+0+0 +repage "$sandbox/levels-b.png" &&
        compare -metric MAE "$sandbox/levels-a.png" "$sandbox/levels-b.png" null: 2>&1 |
        sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p' | awk '{ printf "%.2f", $1 * 255 }'
}
# The band along the top of the panel's screenshot (below the shell's top bar where the panel
# is primary, and clear of its clock and notices) and the user's colour below it.
panel_shows_band() {  # panel_shows_band SHOT R G B
    local w h
    read -r w h < <(identify -format '%w %h' "$1")
    near "$(pixel "$1" $((w - 200)) 50)" 0 0 0 && near "$(pixel "$1" 1 70)" 0 0 0 &&
        near "$(pixel "$1" $((w / 4)) $((h / 2)))" "$2" "$3" "$4"
}
# The picture GNOME shows and how: "uri options".
gnome_showing() { echo "$(gget picture-uri) $(gget picture-options)"; }

# The external monitor as the shell shows the user's own picture, then with the effect on;
# the panel with its band. LAYOUT as monitors.js takes it.
gnome_monitors_layout() {  # gnome_monitors_layout NAME CASE LAYOUT
    local name=$1 case=$2 layout=$3 ok=1 detail before after panel levels
    cli --disable
    monitors apply "$layout"
    sleep 3
    before="$sandbox/$case-off.png" after="$sandbox/$case-on.png" panel="$sandbox/$case-panel.png"
    if ! monitor_shot "$external" "$before"; then
        record "$name" "two monitors, $case" 1 "no screenshot of $external: $(gnome_shell_state)"
        return
    fi
    cli --enable
    wait_for 30 shows_generated
    sleep 3
    if monitor_shot "$external" "$after" && monitor_shot "$panel_connector" "$panel"; then
        levels=$(mean_levels "$before" "$after")
        detail="$(gnome_showing); $external differs from the user's own by $levels levels"
        panel_shows_band "$panel" 40 120 200 || detail+="; no band on the panel"
        awk -v l="$levels" 'BEGIN { exit !(l != "" && l <= 2) }' &&
            panel_shows_band "$panel" 40 120 200 && [ "$(gget picture-options)" = "'spanned'" ] &&
            ok=0
        cp "$after" "$work/$name-$case-external.png"
        cp "$panel" "$work/$name-$case-panel.png"
        detail+="; build/desktops/$name-$case-*.png"
    else
        detail="no screenshot with the effect on: $(gnome_shell_state)"
    fi
    record "$name" "two monitors, $case" "$ok" "$detail"
}

# A change of the displays followed: the picture rendered for the new layout is set within
# five seconds of the change on this 2-core machine (the notice comes at once; an 11136×4320
# spanned picture takes a second or more to render, longer on a loaded machine, and a shell
# may pass through a layout on the way), and the time is reported.
shows_other_with() {  # shows_other_with URI OPTIONS
    shows_other_generated "$1" && [ "$(gget picture-options)" = "'$2'" ]
}
gnome_monitors_follow() {  # gnome_monitors_follow NAME CASE LAYOUT EXPECTED-OPTIONS
    local name=$1 case=$2 previous t0 seconds ok=1
    previous=$(gget picture-uri)
    t0=$(date +%s.%N)
    monitors apply "$3"
    if wait_for 10 shows_other_with "$previous" "$4"; then
        seconds=$(seconds_since "$t0")
        awk -v s="$seconds" 'BEGIN { exit !(s <= 5) }' && ok=0
    fi
    record "$name" "$case followed" "$ok" "${seconds:-not} s; $(gnome_showing)"
}

# LAYOUT-MODE logical lays the monitors out in logical pixels, as GNOME 50 and later do by
# default and GNOME 43 to 49 with mutter's experimental scale-monitor-framebuffer: the panel
# (3456×2234) then runs at scale 2 beside the monitor at 1 and at 1.5. Otherwise the layout is
# the shell's default (physical pixels up to GNOME 49), the panel 1728×1117 at scale 1.
run_gnome_monitors() {  # run_gnome_monitors [NAME [LAYOUT-MODE]]
    local name=${1:-gnome-monitors} wanted_mode=${2:-}
    local started=$SECONDS
    new_sandbox
    export GSETTINGS_BACKEND=dconf QUILLHAVEN_DESKTOP=gnome QUILLHAVEN_NOTCH_HEIGHT=64
    start_bus system DBUS_SYSTEM_BUS_ADDRESS
    start_bus session DBUS_SESSION_BUS_ADDRESS
    local shell_ok=1 panel_size=1728x1117 scale=1 half=1728
    if [ "$wanted_mode" = logical ]; then
        gsettings set org.gnome.mutter experimental-features "['scale-monitor-framebuffer']"
        panel_size=3456x2234 scale=2
    fi
    gnome_shell_up "$panel_size" 1920x1080 && shell_ok=0
    local version
    version=$(gnome-shell --version 2>/dev/null)
    record "$name" "GNOME Shell headless with two monitors up" "$shell_ok" "$version"
    if [ "$shell_ok" != 0 ]; then
        stop_all
        return
    fi
    # The monitor that is not 1920 wide is the panel, the other the external one.
    panel_connector=$(monitors state | awk 'NF > 1 && $5 != 1920 { print $1 }')
    external=$(monitors state | awk 'NF > 1 && $5 == 1920 { print $1 }')
    export QUILLHAVEN_PANEL_CONNECTOR=$panel_connector
    local mode
    mode=$(monitors state | tail -1)
    if [ -n "$wanted_mode" ] && [ "$mode" != "$wanted_mode" ]; then
        record "$name" "$wanted_mode layout" 1 "the shell lays its monitors out in $mode pixels"
    fi
    # The panel at the top left at its scale; the external monitor is primary throughout, so
    # that the shell's top bar stays off the panel's band.
    local p="$panel_connector:0:0:$scale"

    # The user's own picture: two colours side by side, wider than the monitors, zoomed.
    local user="$HOME/Pictures/user.png"
    convert -size 800x1000 "xc:rgb(40,120,200)" -size 800x1000 "xc:rgb(220,160,40)" +append "$user"
    dconf reset -f /org/gnome/desktop/background/
    gset picture-uri "'file://$user'"
    gset picture-options zoom
    app_start

    gnome_monitors_layout "$name" "$mode, side by side" "$p;$external:$half:0:1:primary"
    gnome_monitors_layout "$name" "$mode, the monitor on the left" \
        "$external:0:0:1:primary;$panel_connector:1920:0:$scale"
    gnome_monitors_layout "$name" "$mode, stacked" \
        "$external:0:0:1:primary;$panel_connector:0:1080:$scale"
    if [ "$wanted_mode" = logical ]; then
        gnome_monitors_layout "$name" "$mode, the monitor at 1.5" "$p;$external:$half:0:1.5:primary"
    fi

    # With the effect on, side by side: the monitor unplugged and back, and the panel's scale.
    monitors apply "$p;$external:$half:0:1:primary"
    wait_for 10 shows_generated
    sleep 2
    gnome_monitors_follow "$name" "$mode: the monitor unplugged" "$p:primary" stretched
    gnome_monitors_follow "$name" "$mode: the monitor plugged in again" \
        "$p;$external:$half:0:1:primary" spanned
    # Another scale for the panel: in a logical layout its width in the layout changes too.
    local other=2 beside=$half
    [ "$scale" = 2 ] && other=1
    [ "$mode" = logical ] && beside=$((half * scale / other))
    gnome_monitors_follow "$name" "$mode: the panel at scale $other" \
        "$panel_connector:0:0:$other;$external:$beside:0:1:primary" spanned
    monitors apply "$p;$external:$half:0:1:primary"
    wait_for 10 shows_generated

    # The lid closed: the panel switched off. The monitor shows the user's own picture, the
    # effect stays on, and comes back with the panel.
    local lid_ok=1 lid_detail
    monitors apply "$external:0:0:1:primary"
    sleep 2
    cli --status
    lid_detail="$(gnome_showing); status: ${out%%$'\n'*}"
    [ "$(gget picture-uri)" = "'file://$user'" ] && [ "$(gget picture-options)" = "'zoom'" ] &&
        app_enabled && lid_ok=0
    record "$name" "$mode: the lid closed, the user's own picture" "$lid_ok" "$lid_detail"
    monitors apply "$p;$external:$half:0:1:primary"
    wait_for 10 shows_generated
    [ "$(gget picture-options)" = "'spanned'" ]
    record "$name" "$mode: the lid opened, the effect back" "$?" "$(gnome_showing)"

    cli --disable
    [ "$(gget picture-uri)" = "'file://$user'" ] && [ "$(gget picture-options)" = "'zoom'" ]
    record "$name" "$mode: switched off, the user's own picture back" "$?" "$(gnome_showing)"
    app_stop
    stop_all
    unset QUILLHAVEN_PANEL_CONNECTOR
    timings+=("$name|$((SECONDS - started))")
}

# GNOME 43's own layout, and the logical one newer GNOME takes by default.
run_gnome_monitors_both() {
    run_gnome_monitors gnome-monitors
    run_gnome_monitors gnome-monitors-logical logical
}
