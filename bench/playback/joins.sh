#!/usr/bin/env bash
# The silence between the files of a folder (four 1.5 s tones, "All" file mode)
# for MP3, FLAC and WAV, and the time from a press on play to the first sound
# (the first press after start, with the engine cold, and a press after stop):
# kestrune against Audacious, when installed, in the same run, with a silent
# stream kept playing into the sink so that it runs as a sound card does.
# A press is timed from just before the command that makes it (xdotool's click,
# audtool's call), so both include the time that command takes.
# Run inside the test environment: tools/testenv.sh bench/playback/joins.sh BUILD_DIR
set -euo pipefail
BUILD=${1:-build}
BIN="$(cd "$BUILD" && pwd)/bin/kestrune"
[ -n "${DISPLAY:-}" ] && [ -n "${PULSE_SERVER:-}" ] || { echo "run inside tools/testenv.sh" >&2; exit 2; }
SINK=${KESTRUNE_TEST_SINK:-kestrune_null}
RATE=16000

work=$(mktemp -d /tmp/kestrune-bench-XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

pacat --playback --raw --device="$SINK" < /dev/zero &
pids+=($!)
sleep 0.5

for fmt in mp3 flac wav; do
    mkdir -p "$work/$fmt"
    n=1
    for hz in 440 550 660 770; do
        sox -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 1.5 sine $hz vol 0.5
        case $fmt in
        mp3) lame --quiet -b 192 "$work/tone.wav" "$work/$fmt/$n.mp3" ;;
        *) sox "$work/tone.wav" "$work/$fmt/$n.$fmt" ;;
        esac
        n=$((n + 1))
    done
done

# Two folders for the joins that cannot be known ahead: A's text file passed
# over, then the move to B.
mkdir -p "$work/A" "$work/B"
sox -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 1.5 sine 440 vol 0.5
lame --quiet -b 192 "$work/tone.wav" "$work/A/1.mp3"
echo "not a sound" > "$work/A/2.txt"
lame --quiet -b 192 "$work/tone.wav" "$work/A/3.mp3"
lame --quiet -b 192 "$work/tone.wav" "$work/B/1.mp3"

# Samples of the recording from `start` on: the press-to-sound time and the
# silences (every sample under 300) of 1 ms or more between the first and last sound.
analyze() {
    od -An -v -t d2 -w2 "$1" | awk -v start="$2" -v rate=$RATE '
        NR - 1 < start { next }
        { x = $1 < 0 ? -$1 : $1; i = NR - 1 - start }
        x >= 300 { if (first == "") first = i; if (quiet >= rate / 1000 && first != "" && i - quiet > first) { n++; if (quiet > longest) longest = quiet; total += quiet } quiet = 0; last = i; next }
        { quiet++ }
        END {
            if (first == "") { print "0 0 0 0"; exit }
            printf "%.1f %.1f %d %.1f\n", first * 1000 / rate, longest * 1000 / rate, n, (last - first) * 1000 / rate
        }'
}

record() { parec --device="$SINK.monitor" --format=s16le --rate=$RATE --channels=1 --latency-msec=10 --raw > "$1" & }
samples() { echo $(( $(stat -c %s "$1") / 2 )); }
# The monitor's first samples come a while after the recording starts.
flowing() { for _ in $(seq 1 100); do [ "$(samples "$1")" -gt $((RATE / 2)) ] && return; sleep 0.1; done; }

mkdir -p "$work/app"
cp "$BIN" "$work/app/kestrune"
kestrune_run() { # folder mode, folders... → "cold_press_ms press_ms longest_gap_ms gaps span_ms"
    local mode=$1
    shift
    : > "$work/app/RootList.txt"
    for f in "$@"; do printf '%s\r\n' "$work/$f" >> "$work/app/RootList.txt"; done
    printf '[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\nForm1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n[再生方法]\r\nRepeatFile=All\r\nRepeatFileLoop=0\r\nRepeatFolder=%s\r\nRepeatFolderLoop=0\r\n' "$mode" \
        | iconv -f UTF-8 -t CP932 > "$work/app/status.ini"
    "$work/app/kestrune" >/dev/null 2>&1 &
    local kpid=$! id=""
    for _ in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --pid $kpid --name '^Kestrune 1.20$' 2>/dev/null | head -1 || true)
        [ -n "$id" ] && break
        sleep 0.1
    done
    sleep 1
    xdotool mousemove --sync --window "$id" 150 82 click 1
    record "$work/k.raw"
    local rpid=$!
    flowing "$work/k.raw"
    local cold warm
    cold=$(samples "$work/k.raw")
    xdotool mousemove --sync --window "$id" 22 14 click 1
    sleep 0.8
    xdotool mousemove --sync --window "$id" 86 14 click 1
    sleep 0.5
    warm=$(samples "$work/k.raw")
    xdotool mousemove --sync --window "$id" 22 14 click 1
    sleep ${PLAY_SECONDS:-7.5}
    xdotool mousemove --sync --window "$id" 86 14 click 1
    kill $rpid; wait $rpid 2>/dev/null || true
    wmctrl -i -c "$id"; wait $kpid 2>/dev/null || true
    echo "$(analyze "$work/k.raw" "$cold" | cut -d' ' -f1) $(analyze "$work/k.raw" "$warm")"
}

audacious_run() {
    export HOME="$work/aud-home-$1" XDG_CONFIG_HOME="$work/aud-home-$1/.config"
    mkdir -p "$HOME"
    audacious -H >/dev/null 2>&1 &
    local apid=$!
    for _ in $(seq 1 100); do audtool version >/dev/null 2>&1 && break; sleep 0.1; done
    audtool playlist-clear
    for f in "$work/$1"/*; do audtool playlist-addurl "$f"; done
    audtool playlist-repeat-status | grep -q on && audtool playlist-repeat-toggle
    sleep 1
    record "$work/a.raw"
    local rpid=$!
    flowing "$work/a.raw"
    local cold warm
    cold=$(samples "$work/a.raw")
    audtool playback-play
    sleep 0.8
    audtool playback-stop
    sleep 0.5
    warm=$(samples "$work/a.raw")
    audtool playback-play
    sleep 7.5
    kill $rpid; wait $rpid 2>/dev/null || true
    audtool shutdown >/dev/null 2>&1 || kill $apid
    wait $apid 2>/dev/null || true
    echo "$(analyze "$work/a.raw" "$cold" | cut -d' ' -f1) $(analyze "$work/a.raw" "$warm")"
}

have_audacious=0
command -v audacious >/dev/null && command -v audtool >/dev/null && have_audacious=1
[ $have_audacious = 1 ] || echo "Audacious is not installed: kestrune alone"
echo "four 1.5 s tones in one folder, 'All' file mode; silence = every sample under 300 for 1 ms or more, between the first and the last sound"
for fmt in mp3 flac wav; do
    read -r kc kw kg kn ks <<<"$(kestrune_run One $fmt)"
    if [ "$ks" = 0 ]; then
        line=$(printf '%-4s kestrune: no sound (this build does not play .%s files)' "$fmt" "$fmt")
    else
        line=$(printf '%-4s kestrune: longest silence %4.1f ms (%d), 4 files in %6.1f ms, press to sound %5.1f ms cold, %5.1f ms after stop' \
            "$fmt" "$kg" "$kn" "$ks" "$kc" "$kw")
    fi
    if [ $have_audacious = 1 ]; then
        read -r ac aw ag an as <<<"$(audacious_run $fmt)"
        line+=$(printf ' | audacious: %4.1f ms (%d), %6.1f ms, %5.1f ms cold, %5.1f ms after stop' \
            "$ag" "$an" "$as" "$ac" "$aw")
        [ "$ks" != 0 ] && line+=$(printf '; press-after-stop ratio %.2fx' "$(echo "$kw / ($aw + 0.5)" | bc -l)")
    fi
    echo "$line"
done

# The joins known only when a file ends: each should leave under 50 ms.
read -r _ _ fg fn fs <<<"$(PLAY_SECONDS=5 kestrune_run All A B)"
printf 'MP3 across a passed-over text file and a folder change ("All" folder mode): longest silence %.1f ms (%d joins of 1 ms or more), goal under 50 ms\n' "$fg" "$fn"
