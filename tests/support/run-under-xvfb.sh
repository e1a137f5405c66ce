#!/usr/bin/env bash
# Runs a command under a private virtual X server. The server picks a free display itself
# (-displayfd), so tests started in parallel never race for the same display number, as
# "xvfb-run -a" does.
set -euo pipefail

# KIVORA_XVFB_SCREENS replaces the one screen, e.g. "-screen 0 1280x800x24 -screen 1 1024x768x24".
read -r -a screens <<< "${KIVORA_XVFB_SCREENS:--screen 0 1920x1200x24}"
display_file=$(mktemp)
Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp 3>"$display_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$display_file"' EXIT

for _ in $(seq 1 100); do
  [[ -s "$display_file" ]] && break
  kill -0 "$server" 2>/dev/null || { echo "run-under-xvfb: the X server did not start" >&2; exit 1; }
  sleep 0.1
done
[[ -s "$display_file" ]] || { echo "run-under-xvfb: no display after 10 s" >&2; exit 1; }

export DISPLAY=":$(tr -d '[:space:]' < "$display_file")"
# A runtime folder the test names is made private before Qt looks for it (Qt would otherwise
# fall back to a shared folder in /tmp).
if [[ -n "${XDG_RUNTIME_DIR:-}" ]]; then
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
"$@"
