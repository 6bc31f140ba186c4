#!/usr/bin/env bash
# Runs a command inside the test environment and always tears it down again:
#   Xvfb with openbox (so closing a window works as it does for a user),
#   a PulseAudio server whose default sink is a null sink (record its monitor),
#   a private D-Bus session bus.
# Usage: tools/testenv.sh COMMAND [ARGS...]
# The command sees DISPLAY, PULSE_SERVER, DBUS_SESSION_BUS_ADDRESS and
# KESTRUNE_TESTENV=1; tests that need these servers use only the ones set here.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

ENV_DIR=$(mktemp -d /tmp/kestrune-env-XXXXXX)
PIDS=()

cleanup() {
    local rc=$?
    for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[$i]}" 2>/dev/null || true; done
    sleep 0.2
    for pid in "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$ENV_DIR"
    exit $rc
}
trap cleanup EXIT INT TERM

wait_for() { # wait_for SECONDS COMMAND...
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || { echo "testenv: timed out waiting for: $*" >&2; return 1; }
        sleep 0.1
    done
}

# Display.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -dpi 96 3>"$ENV_DIR/display" 2>"$ENV_DIR/xvfb.log" &
PIDS+=($!)
wait_for 10 test -s "$ENV_DIR/display"
export DISPLAY=":$(head -n1 "$ENV_DIR/display")"

# Window manager.
openbox --sm-disable >"$ENV_DIR/openbox.log" 2>&1 &
PIDS+=($!)
wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# Session bus.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$ENV_DIR/bus" >/dev/null 2>&1 &
PIDS+=($!)
wait_for 10 test -s "$ENV_DIR/bus"
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$ENV_DIR/bus")"

# Sound server with a null sink as its default sink.
mkdir -p "$ENV_DIR/pulse"
export XDG_RUNTIME_DIR="$ENV_DIR/pulse"
chmod 700 "$XDG_RUNTIME_DIR"
HOME="$ENV_DIR/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=file:"$ENV_DIR/pulse.log" \
    --load="module-null-sink sink_name=kestrune_null" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$ENV_DIR/pulse/native" \
    >/dev/null 2>&1 &
PIDS+=($!)
export PULSE_SERVER="unix:$ENV_DIR/pulse/native"
wait_for 10 pactl info
pactl set-default-sink kestrune_null

export KESTRUNE_TESTENV=1
export KESTRUNE_TEST_SINK=kestrune_null
export KESTRUNE_TESTENV_DIR="$ENV_DIR"

set +e
"$@"
rc=$?
set -e
exit $rc
