#!/usr/bin/env bash
# Idle cost of the terminal backend: runs the key test program in a real terminal (tmux,
# 80 x 25), leaves it alone and reports the CPU time and the wake-ups (context switches) it
# used meanwhile, from /proc/PID/task/*/schedstat and .../status.
# Target: under 2 ms of CPU and no wake-up in 10 s while nothing changes on the screen.
#
# Usage: bench/idle_cpu.sh [key test program] [seconds]
#   default program: $TEMBROLA_KEYTEST_BIN, else build/tests/tembrola_keytest
# Exit status: 0 within the target, 1 over it, 2 when it cannot run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-${TEMBROLA_KEYTEST_BIN:-$root/build/tests/tembrola_keytest}}
seconds=${2:-10}
target_cpu_us=2000
target_wakeups=0

[ -x "$program" ] || { echo "no key test program at $program (build the tests first)" >&2; exit 2; }
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 2; }

socket="tembrola-idle-$$"
tm() { env -u TMUX -u LC_ALL LC_CTYPE=C.UTF-8 tmux -L "$socket" "$@"; }
socket_path=""
trap 'tm kill-server >/dev/null 2>&1 || true; [ -z "$socket_path" ] || rm -f "$socket_path"' EXIT

tm -f /dev/null start-server \; set-option -g status off \; \
   set-option -g default-terminal tmux-256color \; \
   new-session -d -x 80 -y 25 -e ASAN_OPTIONS=detect_leaks=0 -- "$program"
socket_path=$(tm display-message -p '#{socket_path}')

# Until the program has drawn its screen (at most 10 s), then a moment to settle.
for _ in $(seq 1000); do
  tm capture-pane -p | grep -q "Tembrola key test" && break
  sleep 0.01
done
tm capture-pane -p | grep -q "Tembrola key test" || { echo "the key test program did not start" >&2; exit 2; }
pid=$(tm display-message -p '#{pane_pid}')
sleep 0.5

cpu_ns() {
  local sum=0 ns rest
  for f in /proc/"$pid"/task/*/schedstat; do
    read -r ns rest < "$f"
    sum=$((sum + ns))
  done
  echo "$sum"
}
switches() {  # voluntary and involuntary, summed over the threads
  cat /proc/"$pid"/task/*/status |
    awk '/^voluntary_ctxt_switches/ {v += $2} /^nonvoluntary_ctxt_switches/ {n += $2} END {print v, n}'
}

cpu_before=$(cpu_ns)
read -r vol_before invol_before < <(switches)
sleep "$seconds"
cpu_after=$(cpu_ns)
read -r vol_after invol_after < <(switches)

cpu_us=$(( (cpu_after - cpu_before) / 1000 ))
voluntary=$((vol_after - vol_before))
involuntary=$((invol_after - invol_before))
wakeups=$((voluntary + involuntary))

echo "idle ${seconds} s: CPU ${cpu_us} us, wake-ups ${wakeups} (voluntary ${voluntary}, involuntary ${involuntary})"
echo "target: CPU under ${target_cpu_us} us, wake-ups ${target_wakeups}"
if (( cpu_us < target_cpu_us && wakeups <= target_wakeups )); then
  echo "within the target"
else
  echo "OVER THE TARGET"
  exit 1
fi
