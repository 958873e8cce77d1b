# Shared by the end-to-end benchmarks: a private scratch home, and the X display they run on.
# Source it, then call bench_private_home PREFIX; the started processes go into `pids` and
# everything is stopped and removed when the script exits.

# A scratch folder /tmp/PREFIX.XXXXXX as HOME with private XDG folders; no session bus.
bench_private_home() {
  scratch=$(mktemp -d "/tmp/$1.XXXXXX")
  pids=()
  trap bench_cleanup EXIT
  export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
  export XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS
}

bench_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}

# A private 1920x1080 Xvfb on a free display number, made DISPLAY.
bench_start_xvfb() {
  mkfifo "$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/displayfd" >/dev/null 2>&1 &
  pids+=($!)
  local number
  read -r -t 20 number <"$scratch/displayfd"
  export DISPLAY=:$number
}

# openbox on DISPLAY, as the window manager.
bench_start_openbox() {
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
}
