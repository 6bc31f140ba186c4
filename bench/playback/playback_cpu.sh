#!/usr/bin/env bash
# Playing a 30-second 320 kbps MP3 to its end: process CPU time and peak
# resident memory of the player, against gst-launch-1.0 playbin on the same
# file and sink, and Audacious where it is installed, in the same run. Also
# the player's resident memory by mapping, idle and while playing, and what
# playing added. MB here are 1024 × 1024 bytes, as /proc gives kB of 1024.
# Run inside the test environment: tools/testenv.sh bench/playback/playback_cpu.sh BUILD_DIR
set -euo pipefail
BUILD=${1:-build}
BIN="$(cd "$BUILD" && pwd)/bin/kestrune"
[ -n "${DISPLAY:-}" ] && [ -n "${PULSE_SERVER:-}" ] || { echo "run inside tools/testenv.sh" >&2; exit 2; }

work=$(mktemp -d /tmp/kestrune-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/music" "$work/home"
sox -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 30 sine 440 vol 0.5
lame --quiet -b 320 "$work/tone.wav" "$work/music/song.mp3"
cp "$BIN" "$work/app/kestrune"
printf '%s\r\n' "$work/music" > "$work/app/RootList.txt"
printf '[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\nForm1Height=7500\r\nForm1Top=600\r\nForm1Left=900\r\n[再生方法]\r\nRepeatFile=One\r\nRepeatFolder=One\r\n' \
    | iconv -f UTF-8 -t CP932 > "$work/app/status.ini"

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
peak_kb() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }
# Resident kB by mapping (libraries by file name, [heap], anonymous memory...).
by_mapping() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anon]"; n = split(name, p, "/"); name = p[n]; sub(/\.so[.0-9]*$/, ".so", name); next }
         /^Rss:/ { rss[name] += $2 }
         END { for (k in rss) print rss[k], k }' "/proc/$1/smaps"
}

# Follows a process to its end or for a number of seconds; prints "cpu_seconds peak_kb".
follow() { # follow PID [SECONDS]
    local pid=$1 limit=${2:-0} t0 last=0 peak=0 start=$SECONDS
    t0=$(ticks "$pid")
    while kill -0 "$pid" 2>/dev/null; do
        last=$(ticks "$pid" 2>/dev/null || echo "$last")
        peak=$(peak_kb "$pid" 2>/dev/null || echo "$peak")
        [ "$limit" -gt 0 ] && [ $((SECONDS - start)) -ge "$limit" ] && break
        sleep 0.2
    done
    echo "$(echo "($last - $t0) / $hz" | bc -l) $peak"
}

# Baseline: gst-launch plays the file to its end.
gst-launch-1.0 -q playbin uri="file://$work/music/song.mp3" video-sink=fakesink &
gpid=$!
read -r gst_cpu gst_peak < <(follow $gpid)
wait $gpid || true

# The same, with the engine taking the decoder the player prefers: what the
# player adds to the engine's own work.
GST_PLUGIN_FEATURE_RANK=mpg123audiodec:65 gst-launch-1.0 -q playbin uri="file://$work/music/song.mp3" video-sink=fakesink &
gpid=$!
read -r gst2_cpu gst2_peak < <(follow $gpid)
wait $gpid || true

# The player: list the folder, press play, wait for the end (the window stays open).
"$work/app/kestrune" >/dev/null 2>&1 &
kpid=$!
id=
for i in $(seq 1 100); do id=$(xdotool search --onlyvisible --pid $kpid --name '^Kestrune ' 2>/dev/null | head -1 || true); [ -n "$id" ] && break; sleep 0.1; done
sleep 1
idle_peak=$(peak_kb $kpid)
by_mapping $kpid > "$work/idle.map"
xdotool mousemove --sync --window "$id" 150 82 click 1
sleep 0.3
before=$(ticks $kpid)
xdotool mousemove --sync --window "$id" 22 14 click 1
sleep 5
by_mapping $kpid > "$work/playing.map"
sleep 26
after=$(ticks $kpid)
k_peak=$(peak_kb $kpid)
wmctrl -i -c "$id"
wait $kpid || true
k_cpu=$(echo "($after - $before) / $hz" | bc -l)

# Audacious, where installed: started on the file, it plays it at once.
aud=""
if command -v audacious >/dev/null; then
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" audacious "$work/music/song.mp3" >/dev/null 2>&1 &
    apid=$!
    sleep 0.5
    read -r a_cpu a_peak < <(follow $apid 31)
    kill $apid 2>/dev/null || true
    wait $apid 2>/dev/null || true
    aud=$(printf 'audacious %.2f s CPU (%.2fx gst-launch), peak %d MB' "$a_cpu" "$(echo "$a_cpu / $gst_cpu" | bc -l)" "$((a_peak / 1024))")
else
    aud="audacious not installed (tools/install-deps.sh --bench)"
fi

echo "kestrune resident memory by mapping, idle -> playing (kB; the largest that playing added):"
join -1 2 -2 2 -a 2 -e 0 -o 0,1.1,2.1 <(sort -k2 "$work/idle.map") <(sort -k2 "$work/playing.map") \
    | awk '{ print $3 - $2, $2, $3, $1 }' | sort -nr | awk 'NR <= 15 { printf "%8d %8d %+8d  %s\n", $2, $3, $1, $4 }'
awk '{s += $1} END {printf "%8d", s}' "$work/idle.map"; awk '{s += $1} END {printf " %8d  total\n", s}' "$work/playing.map"
printf 'playing a 30 s 320 kbps MP3 to its end:\n'
printf '  kestrune %.2f s CPU, ratio %.2fx gst-launch (goal <= 1.00) %s\n' \
    "$k_cpu" "$(echo "$k_cpu / $gst_cpu" | bc -l)" "$(echo "$k_cpu <= $gst_cpu" | bc -l | sed 's/1/met/;s/0/MISSED/')"
printf '  kestrune peak resident %.1f MB (goal <= 50) %s, idle %.1f MB; %.2fx gst-launch playbin\n' \
    "$(echo "$k_peak / 1024" | bc -l)" "$(echo "$k_peak <= 50 * 1024" | bc -l | sed 's/1/met/;s/0/MISSED/')" \
    "$(echo "$idle_peak / 1024" | bc -l)" "$(echo "$k_peak / $gst_peak" | bc -l)"
printf '  gst-launch playbin %.2f s CPU, peak %.1f MB\n' "$gst_cpu" "$(echo "$gst_peak / 1024" | bc -l)"
printf '  gst-launch playbin with the MP3 decoder the player prefers %.2f s CPU, peak %d MB; kestrune %.2fx of it\n' \
    "$gst2_cpu" "$((gst2_peak / 1024))" "$(echo "$k_cpu / $gst2_cpu" | bc -l)"
printf '  %s\n' "$aud"
