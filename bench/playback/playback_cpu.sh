#!/usr/bin/env bash
# Process CPU time while playing a 30-second 320 kbps MP3 to its end, against
# gst-launch-1.0 playbin on the same file and sink in the same run, and the
# player's peak resident memory while playing.
# Run inside the test environment: tools/testenv.sh bench/playback/playback_cpu.sh BUILD_DIR
set -euo pipefail
BUILD=${1:-build}
BIN="$(cd "$BUILD" && pwd)/bin/kestrune"
[ -n "${DISPLAY:-}" ] && [ -n "${PULSE_SERVER:-}" ] || { echo "run inside tools/testenv.sh" >&2; exit 2; }

work=$(mktemp -d /tmp/kestrune-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/music"
sox -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 30 sine 440 vol 0.5
lame --quiet -b 320 "$work/tone.wav" "$work/music/song.mp3"
cp "$BIN" "$work/app/kestrune"
printf '%s\r\n' "$work/music" > "$work/app/RootList.txt"
printf '[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\nForm1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n[再生方法]\r\nRepeatFile=One\r\nRepeatFolder=One\r\n' \
    | iconv -f UTF-8 -t CP932 > "$work/app/status.ini"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# Baseline: gst-launch plays the file to its end.
start=$(date +%s.%N)
gst-launch-1.0 -q playbin uri="file://$work/music/song.mp3" video-sink=fakesink &
gpid=$!
last=0
while kill -0 $gpid 2>/dev/null; do last=$(ticks $gpid 2>/dev/null || echo $last); sleep 0.2; done
wait $gpid || true
gst_cpu=$(echo "$last / $hz" | bc -l)

# The player: list the folder, press play, wait for the end (the window stays open).
"$work/app/kestrune" >/dev/null 2>&1 &
kpid=$!
for i in $(seq 1 100); do id=$(xdotool search --onlyvisible --pid $kpid --name '^Kestrune 1.20$' 2>/dev/null | head -1 || true); [ -n "$id" ] && break; sleep 0.1; done
sleep 1
xdotool mousemove --sync --window "$id" 150 82 click 1
sleep 0.3
before=$(ticks $kpid)
xdotool mousemove --sync --window "$id" 22 14 click 1
sleep 31
after=$(ticks $kpid)
peak=$(awk '/VmHWM/ {print $2}' /proc/$kpid/status)
wmctrl -i -c "$id"
wait $kpid || true
k_cpu=$(echo "($after - $before) / $hz" | bc -l)

printf 'playing a 30 s 320 kbps MP3 to its end: kestrune %.2f s CPU, gst-launch playbin %.2f s CPU, ratio %.2fx; kestrune peak resident memory %d MB\n' \
    "$k_cpu" "$gst_cpu" "$(echo "$k_cpu / $gst_cpu" | bc -l)" "$((peak / 1024))"
