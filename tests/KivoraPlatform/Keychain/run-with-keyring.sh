#!/bin/sh
# Runs a test program on a private D-Bus session bus with its own gnome-keyring, created
# and unlocked with a throw-away password, so Secret Service tests never reach the real
# keyring. The bus, the keyring and their folders are gone when the program ends.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" KIVORA_TEST_KEYRING=1
# The keyring's own name, as libsecret takes it when the variable is not set. The tests change
# it to make the keyring go missing; a variable that exists from the start is changed in place,
# while adding one lets the C library move the environment under the threads of GLib that read
# it (as they do to translate a message), which can crash them.
export SECRET_SERVICE_BUS_NAME=org.freedesktop.secrets
# Without a display the keyring's password prompts fail at once instead of waiting for a
# person on the developer's screen.
unset DISPLAY WAYLAND_DISPLAY
status=0
# With KIVORA_TEST_KEYRING_WITHOUT_LOGIN set the keyring starts as on a fresh account that
# never unlocked one: without any collection, so without a default one.
dbus-run-session -- sh -c '
  if [ -n "${KIVORA_TEST_KEYRING_WITHOUT_LOGIN:-}" ]; then
    gnome-keyring-daemon --daemonize --components=secrets </dev/null >/dev/null
  else
    printf "kivora-test" | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null
  fi
  exec "$@"' run-with-keyring "$@" || status=$?
exit "$status"
