# Shared by every shell's cases: the record of results, the private folders and buses, the
# app and its command line, and the checks of pictures and screens. Sourced by
# scripts/test-desktops, which sets root, build and work.

# What the suite makes its pictures in other formats with, in Debian 12, 13 and sid alike;
# from Debian 13 on libheif keeps its HEVC encoder in a package of its own
# (libheif-plugin-x265, which the chroots add).
picture_tools=(libavif-bin libheif-examples libjxl-tools webp libimage-exiftool-perl python3)

results=()      # "shell|case|PASS/FAIL|detail"
timings=()      # "shell|seconds"
latencies=()    # "shell|median|worst"

record() {  # record SHELL CASE OK DETAIL
    local verdict=FAIL
    [ "$3" = 0 ] && verdict=PASS
    results+=("$1|$2|$verdict|$4")
    printf '  %-5s %-8s %s %s\n' "$verdict" "$1" "$2" "${4:+($4)}"
}

# Debian's ImageMagick 7 may ship only "magick"; the checks are written against the old names.
if ! command -v convert >/dev/null 2>&1 && command -v magick >/dev/null 2>&1; then
    convert() { magick "$@"; }
    identify() { magick identify "$@"; }
    compare() { magick compare "$@"; }
    import() { magick import "$@"; }
fi

# ---- Sandbox and buses --------------------------------------------------------------------

new_sandbox() {
    sandbox=$(mktemp -d "$work/run.XXXXXX")
    export HOME="$sandbox/home"
    export XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
    export XDG_CACHE_HOME="$sandbox/cache" XDG_STATE_HOME="$sandbox/state"
    export XDG_RUNTIME_DIR="$sandbox/runtime"
    mkdir -p "$HOME/Pictures" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" \
        "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    pids=()
}

# A private bus of the given type (session or system) listening in the sandbox; exports its
# address as VARIABLE. Services are activated from the usual folders, so dconf-service starts
# on demand.
start_bus() {  # start_bus TYPE VARIABLE
    local type=$1 config="$sandbox/$1-bus.conf"
    cat >"$config" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$type</type>
  <listen>unix:dir=$sandbox</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
BUS
    local out
    out=$(dbus-daemon --config-file="$config" --fork --print-address=1 --print-pid=1)
    pids+=("$(sed -n 2p <<<"$out")")
    export "$2=$(sed -n 1p <<<"$out")"
}

stop_all() {
    app_stop
    local pid
    for pid in "${pids[@]}"; do
        kill -CONT "$pid" 2>/dev/null
        kill "$pid" 2>/dev/null
    done
    sleep 1
    for pid in "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null
    done
    pids=()
}

has_name() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

wait_for() {  # wait_for SECONDS COMMAND...: true once COMMAND succeeds
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

# ---- The app ------------------------------------------------------------------------------

app=""
app_start() {
    "$build/quillhaven" "$@" >"$sandbox/app.log" 2>&1 &
    app=$!
    wait_for 30 has_name io.github.quillhaven.Quillhaven
}
app_stop() {
    if [ -n "$app" ]; then
        kill "$app" 2>/dev/null
        wait "$app" 2>/dev/null
        app=""
    fi
}
app_enabled() {  # whether the running app says the effect is on
    dbus-send --session --print-reply --dest=io.github.quillhaven.Quillhaven /Quillhaven \
        org.freedesktop.DBus.Properties.Get string:io.github.quillhaven.Quillhaven \
        string:Enabled 2>/dev/null | grep -q 'boolean true'
}
# A command line that never answers fails its case instead of holding up the whole suite.
cli() {  # cli ARGS...: runs the command line, output in $out, status in $rc
    out=$(timeout 120 "$build/quillhaven" "$@" 2>&1)
    rc=$?
    [ "$rc" = 124 ] && out+=" (quillhaven $* gave no answer within 120 s)"
}

# ---- Pictures and screens -----------------------------------------------------------------

# A picture of one colour, so the screen can be checked pixel by pixel.
picture() {  # picture NAME R G B
    convert -size 640x400 "xc:rgb($2,$3,$4)" "$HOME/Pictures/$1" && echo "$HOME/Pictures/$1"
}
# A file that claims to be a JPEG and is not one: what a broken download or a half-copied
# card leaves behind, and what the user can still pick in the shell's dialog.
damaged_picture() {  # damaged_picture NAME
    head -c 4096 /dev/urandom >"$HOME/Pictures/$1" && echo "$HOME/Pictures/$1"
}

pixel() {  # pixel FILE X Y: "r g b"
    convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info: 2>/dev/null
}
near() {  # near "r g b" R G B: within 24 levels on each channel
    local a=($1)
    [ "${#a[@]}" = 3 ] || return 1
    local i want=("$2" "$3" "$4")
    for i in 0 1 2; do
        local d=$((a[i] - want[i]))
        [ "${d#-}" -le 24 ] || return 1
    done
}
# How many pixels of two screenshots differ by more than a little (scaling and dithering
# differ between two draws of one picture), within GEOMETRY (WxH+X+Y) when given, so that a
# panel's clock does not count. ImageMagick 7 prints the count in scientific notation.
pixels_changed() {  # pixels_changed A B [GEOMETRY]
    local a=$1 b=$2
    if [ -n "${3:-}" ]; then
        a="$sandbox/compare-a.png" b="$sandbox/compare-b.png"
        convert "$1" -crop "$3" +repage "$a" && convert "$2" -crop "$3" +repage "$b"
    fi
    compare -metric AE -fuzz 8% "$a" "$b" null: 2>&1 | awk '{ printf "%d", $1 }'
}
# Within LEVELS on each channel: "r g b" against "r g b".
within() {  # within LEVELS "r g b" "r g b"
    local a=($2) b=($3) i
    [ "${#a[@]}" = 3 ] && [ "${#b[@]}" = 3 ] || return 1
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ "${d#-}" -le "$1" ] || return 1
    done
}
# The black band's height in a generated PNG's rows, read from the PNG itself.
band_rows() {  # band_rows GENERATED
    local gw gh band=0 y
    read -r gw gh < <(identify -format '%w %h' "$1")
    for ((y = 0; y < gh; y += 2)); do
        near "$(pixel "$1" $((gw / 2)) "$y")" 0 0 0 || break
        band=$y
    done
    echo "$band"
}
# The band, a rounded corner and the picture below, on a screenshot of WIDTH x HEIGHT
# showing the generated PNG (its band height read from the PNG itself).
check_screen() {  # check_screen SHOT GENERATED R G B
    local shot=$1 generated=$2 w h gh band
    read -r w h < <(identify -format '%w %h' "$shot")
    gh=$(identify -format '%h' "$generated")
    band=$(band_rows "$generated")
    band=$((band * h / gh))
    near "$(pixel "$shot" $((w / 2)) $((band / 2)))" 0 0 0 &&
        near "$(pixel "$shot" 1 $((band + 2)))" 0 0 0 &&
        near "$(pixel "$shot" $((w / 2)) $((band + (h - band) / 2)))" "$3" "$4" "$5"
}

# ---- Photos stored turned ----------------------------------------------------------------

# Upright, the top half is the first colour and the bottom half the second beside the third:
# a picture shown sideways, upside down or mirrored shows a wrong colour somewhere.
turned_colours=("220 40 40" "30 60 220" "40 180 60")
turned_formats=(webp avif heic jxl)
pictures_py() { python3 "$root/scripts/desktops/pictures.py" "$@"; }

# A photo in FORMAT whose pixels are stored a quarter turn anticlockwise and whose file says
# to turn them back as each format says it: WebP by EXIF orientation 6, AVIF and HEIC by an
# irot of 3 (270 degrees anticlockwise), JPEG XL by orientation 6 in its codestream. Each is
# read back with a tool other than the one that wrote it, so a tool that quietly drops the
# orientation fails here instead of passing as a picture that was never turned.
turned_picture() {  # turned_picture FORMAT: the file's path, or why it could not be made
    local format=$1 out="$HOME/Pictures/turned.$1" stored="$sandbox/turned-stored.png"
    if [ ! -s "$stored" ]; then
        local colours=("${turned_colours[@]// /,}")
        pictures_py halves-png "$stored" 640 400 "${colours[@]}" turned 2>&1 ||
            { echo "pictures.py could not write the turned PNG"; return 1; }
    fi
    case $format in
        webp) cwebp -quiet -lossless "$stored" -o "$out" &&
            exiftool -q -q -overwrite_original -n -Orientation=6 "$out" &&
            [ "$(exiftool -s3 -n -Orientation "$out")" = 6 ] ;;
        avif) avifenc -s 8 --irot 3 "$stored" "$out" >/dev/null && turned_by_irot "$out" ;;
        # heif-enc writes no irot of its own (Debian 12's has no option for it; newer ones
        # only follow an EXIF orientation in the input), so one is added to its file.
        heic) heif-enc -q 90 "$stored" -o "$out" >/dev/null && pictures_py heif-irot "$out" 3 &&
            turned_by_irot "$out" ;;
        # cjxl moves an EXIF orientation into the codestream, where JPEG XL keeps it.
        jxl) local tagged="$sandbox/turned-exif.png"
            cp "$stored" "$tagged" && exiftool -q -q -overwrite_original -n -Orientation=6 "$tagged" &&
                cjxl -d 0 "$tagged" "$out" >/dev/null 2>&1 &&
                jxlinfo "$out" 2>/dev/null | grep -q '^Orientation: 6 ' ;;
        *) false ;;
    esac || { echo "could not make a turned $format (orientation not in the file or a tool missing)"; return 1; }
    echo "$out"
}

# An irot of 3 as exiftool reads it: "270" (degrees anticlockwise) up to version 12, "Rotate
# 90 CW" from 13 on.
turned_by_irot() {  # turned_by_irot FILE
    case $(exiftool -s3 -Rotation "$1") in
        270 | "Rotate 90 CW") return 0 ;;
        *) return 1 ;;
    esac
}

# The upright colours where they belong, below the band, on a screenshot and on the
# processed PNG: the left and right of the top half, and of the bottom half. Clear of
# GNOME's notices at the top and of the window the app shows without a tray (GNOME 43 puts
# it at the top left, GNOME 51 in the middle of the screen).
upright_at() {  # upright_at PICTURE BAND: "r g b" of the four places, separated by "|"
    local w h band=$2
    read -r w h < <(identify -format '%w %h' "$1")
    local top=$((band + (h - band) / 4)) bottom=$((band + 3 * (h - band) / 4))
    local left=$((3 * w / 8)) right=$((5 * w / 8))
    echo "$(pixel "$1" $left $top)|$(pixel "$1" $right $top)|$(pixel "$1" $left $bottom)|$(pixel "$1" $right $bottom)"
}
# True when the screenshot and the processed picture both show the photo upright below a
# black band; prints what each showed, for the record.
upright_on_screen() {  # upright_on_screen SHOT GENERATED
    local shot=$1 generated=$2 w h gh band screen file ok=0 i
    read -r w h < <(identify -format '%w %h' "$shot")
    gh=$(identify -format '%h' "$generated")
    band=$(band_rows "$generated")
    local expected=("${turned_colours[0]}" "${turned_colours[0]}" "${turned_colours[1]}" "${turned_colours[2]}")
    IFS='|' read -ra screen <<<"$(upright_at "$shot" $((band * h / gh)))"
    IFS='|' read -ra file <<<"$(upright_at "$generated" "$band")"
    # shellcheck disable=SC2086
    for i in 0 1 2 3; do
        near "${screen[i]}" ${expected[i]} || ok=1
        near "${file[i]}" ${expected[i]} || ok=1
    done
    near "$(pixel "$shot" $((w / 2)) $((band * h / gh / 2)))" 0 0 0 || ok=1
    echo "screen top ${screen[0]} / ${screen[1]}, bottom ${screen[2]} / ${screen[3]}; processed top ${file[0]} / ${file[1]}, bottom ${file[2]} / ${file[3]}"
    return "$ok"
}

# The render command the app starts for every picture must be beside it: without it the app
# decodes in its own process and the cases would test a set-up no install has.
check_render_command() {  # check_render_command NAME
    local version
    version=$("$build/quillhaven-render" --version 2>&1)
    [ -x "$build/quillhaven" ] && [ -x "$build/quillhaven-render" ] && [ -n "$version" ]
    record "$1" "quillhaven-render beside the app" "$?" "$build/quillhaven-render: ${version:-missing}"
}

# QUILLHAVEN_DESKTOPS_ONLY="activities lock_screen" runs only the cases named, each the
# function PREFIX_<name> where the shell has one; true when it was set.
run_only_cases() {  # run_only_cases PREFIX ARGS...
    [ -n "${QUILLHAVEN_DESKTOPS_ONLY:-}" ] || return 1
    local prefix=$1 only
    shift
    for only in $QUILLHAVEN_DESKTOPS_ONLY; do
        declare -F "${prefix}_$only" >/dev/null && "${prefix}_$only" "$@"
    done
    return 0
}

median_worst() {  # median_worst VALUES...: "median worst"
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f %.2f", m, v[NR] }'
}
# Seconds since a moment taken with "date +%s.%N".
seconds_since() {  # seconds_since START
    echo "$(date +%s.%N) - $1" | bc
}

# ---- Runs inside a chroot -----------------------------------------------------------------

# A run inside a chroot prints its results as lines that the outer run collects.
print_inner_results() {
    local line
    for line in "${results[@]}"; do echo "RESULT $line"; done
    for line in "${latencies[@]}"; do echo "LATENCY $line"; done
    for line in "${timings[@]}"; do echo "TIMING $line"; done
}
collect_inner_results() {  # collect_inner_results LOG
    local line
    while IFS= read -r line; do results+=("$line"); done < <(sed -n 's/^RESULT \(.\)/\1/p' "$1")
    while IFS= read -r line; do latencies+=("$line"); done < <(sed -n 's/^LATENCY \(.\)/\1/p' "$1")
    while IFS= read -r line; do timings+=("$line"); done < <(sed -n 's/^TIMING \(.\)/\1/p' "$1")
}

# ---- Summary ------------------------------------------------------------------------------

summary() {
    echo
    local line shell name verdict detail values median worst seconds width=7
    for line in "${results[@]}"; do
        shell=${line%%|*}
        [ "${#shell}" -gt "$width" ] && width=${#shell}
    done
    printf "%-${width}s | %-45s | %-4s | %s\n" shell case ok detail
    printf '%s\n' "$(printf '%*s' "$((width + 1))" '' | tr ' ' -)+-----------------------------------------------+------+-------"
    for line in "${results[@]}"; do
        IFS='|' read -r shell name verdict detail <<<"$line"
        printf "%-${width}s | %-45s | %-4s | %s\n" "$shell" "$name" "$verdict" "${detail:0:80}"
    done
    echo
    for line in "${latencies[@]}"; do
        IFS='|' read -r shell values <<<"$line"
        read -r median worst <<<"$values"
        echo "follow latency on $shell: median ${median} s, worst ${worst} s"
    done
    for line in "${timings[@]}"; do
        IFS='|' read -r shell seconds <<<"$line"
        echo "$shell took ${seconds} s"
    done
    local failed
    failed=$(printf '%s\n' "${results[@]}" | grep -c '|FAIL|')
    echo "$(( ${#results[@]} - failed )) passed, $failed failed"
    [ "$failed" = 0 ]
}
