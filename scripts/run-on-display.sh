#!/usr/bin/env bash
# make run on the user's display: the program in the build directory opens its window on
# $DISPLAY, its output reaching the user as it comes. When it cannot start there, one line on
# standard error says why and what to do. SOFTWARE=1 (from the environment) draws through
# Mesa's software OpenGL 4.6 driver, zink on lavapipe, as the headless run does.
#   bash scripts/run-on-display.sh BUILD_DIR PROGRAM
set -uo pipefail
cd "$1" || exit 1
program=$2

# This run's own folder in the build directory, whatever TMPDIR says; gone when it ends.
scratch=$(mktemp -d "$PWD/run-on-display.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
# A run killed outright (kill -9) leaves its folder: the next run removes it. Each run holds a
# lock on a file in its folder for as long as it or its program lives, and removes the folders
# of ours whose lock is free. The file gets its name only once locked, so that a folder still
# being made is never taken for a dead run's.
exec {lock}>"$scratch/lock.new" && flock "$lock" && mv "$scratch/lock.new" "$scratch/lock" || exit 1
for other in "$PWD"/run-on-display.*/lock; do
  folder=${other%/lock}
  if [ "$folder" != "$scratch" ] && [ -O "$folder" ] && [ -f "$other" ] && flock -n "$other" true 2>/dev/null; then
    rm -rf "$folder"
  fi
done

if [ -n "${SOFTWARE:-}" ]; then
  export MESA_LOADER_DRIVER_OVERRIDE=zink LIBGL_ALWAYS_SOFTWARE=1
  # The Vulkan side of the driver complains on standard error without a runtime folder,
  # which su, sudo or a cron job may not give.
  if [ ! -d "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$scratch/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
  fi
  # Where the driver cannot present, the user hears why first; the program starts all the same.
  # Mesa 25's driver presents at any depth; older ones (Debian 12's 22.3) only at depth 24.
  mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || true)
  anyDepth=false
  [ -z "$mesa" ] || ! dpkg --compare-versions "$mesa" ge 25 || anyDepth=true
  if read -r depth screens < <(./display_probe 2>/dev/null); then
    cannot=()
    [ "$depth" = 24 ] || $anyDepth || cannot+=("has a depth of $depth")
    [ "$screens" = 1 ] || cannot+=("joins $screens X screens with Xinerama")
    if [ ${#cannot[@]} -gt 0 ]; then
      what=${cannot[0]}${cannot[1]:+ and ${cannot[1]}}
      echo "make run: the display $DISPLAY $what, where Mesa's software driver shows no frame;" \
        "use a display of depth 24 without Xinerama, or without DISPLAY (make run DISPLAY=) $program runs headless" >&2
    fi
  fi
fi

# The program's last line tells why it stopped: its failures print one line and exit 1.
./"$program" | tee "$scratch/output"
status=${PIPESTATUS[0]}
if [ "$status" -eq 1 ]; then
  case $(tail -n 1 "$scratch/output") in
    "could not initialise GLFW: X11: Failed to open display"*)
      echo "make run: the display $DISPLAY cannot be opened; without DISPLAY (make run DISPLAY=) $program runs headless" >&2 ;;
    "could not create a window with an OpenGL 4.6 core context:"*)
      [ -n "${SOFTWARE:-}" ] ||
        echo "make run: the display $DISPLAY offers no OpenGL 4.6 core context; try: make run SOFTWARE=1" >&2 ;;
  esac
fi
exit "$status"
