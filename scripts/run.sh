#!/usr/bin/env bash
# Starts Tidewick; without a display it says so and offers a virtual one.
set -euo pipefail
bin="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical display found (DISPLAY and WAYLAND_DISPLAY are unset)."
  echo "Run Tidewick from a desktop session, or on a virtual display: xvfb-run -a $bin"
  exit 2
fi
exec "$bin"
