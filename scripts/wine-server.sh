#!/bin/sh
# Starts or stops the wine server of a build's Windows tests:
#   wine-server.sh start WINE_DIR [headless] | stop WINE_DIR
#
# start makes the prefix WINE_DIR/prefix when it is missing (about 10 s, once per build folder),
# maps the test ports to WINE_DIR/lines/comN (the line peer points those at pseudo-terminals) and
# starts the server in the foreground of this session. A server that Wine starts by itself
# detaches into a session of its own and then takes the first pseudo-terminal it opens as its
# controlling terminal: closing that line's far end (what the hang-up tests do) would send it
# SIGHUP, on which it dumps all its objects to stderr. Ours never leads a session.
#
# headless gives the prefix Wine's null display driver, for programs run without an X server:
# they can still make hidden windows (the serial layer hears device changes on one).
set -eu

# The ports the Windows tests use. Never COM1 to COM4: Wine maps those to the machine's own
# serial devices.
test_ports="41 42 43 255"

action=$1
wine_dir=$(realpath -m "$2")
display_driver=${3:-}
export WINEPREFIX="$wine_dir/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
lines="$wine_dir/lines"
pid_file="$wine_dir/server.pid"
# Seconds a starting server may take to listen; about 0.1 s on an idle machine.
server_patience=60

make_prefix() {
    mkdir -p "$wine_dir" "$lines"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-server: making the Wine prefix $WINEPREFIX" >&2
        wine wineboot --init </dev/null >"$wine_dir/wineboot.log" 2>&1
    fi
    # The port mapping names this folder: write it again when the build folder has moved.
    stamp="$wine_dir/ports.mapped"
    if [ "$(cat "$stamp" 2>/dev/null)" != "$lines $test_ports $display_driver" ]; then
        for n in $test_ports; do
            wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$lines/com$n" /f \
                </dev/null >>"$wine_dir/wineboot.log" 2>&1
        done
        if [ "$display_driver" = headless ]; then
            wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f \
                </dev/null >>"$wine_dir/wineboot.log" 2>&1
        fi
        echo "$lines $test_ports $display_driver" >"$stamp"
    fi
    # Wine reads the mapping when its server starts.
    wineserver -k 2>/dev/null || true
    wineserver -w
}

# Waits until our server listens (its socket is in the folder it works in), so that the first
# program finds it instead of starting a server of its own: on a loaded machine that program can
# be quicker than ours, which then finds the prefix taken and ends. A foreground server says
# nothing when it is ready, so this looks every 50 ms.
await_server() {
    server=$1
    deadline=$(($(date +%s) + server_patience))
    while [ ! -S "/proc/$server/cwd/socket" ]; do
        if ! kill -0 "$server" 2>/dev/null; then
            echo "wine-server: the server ended before it listened; see $wine_dir/server.log" >&2
            exit 1
        fi
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "wine-server: the server did not listen within $server_patience s" >&2
            kill "$server" 2>/dev/null || true
            exit 1
        fi
        sleep 0.05
    done
}

start() {
    make_prefix
    wineserver -f -p </dev/null >"$wine_dir/server.log" 2>&1 &
    echo $! >"$pid_file"
    await_server "$(cat "$pid_file")"
    # The first program starts Wine's services, which make the mapped ports; its output is
    # inherited by those services, so it goes to a file and not into a pipe somebody waits on.
    wine cmd /c exit </dev/null >>"$wine_dir/server.log" 2>&1
    if ! kill -0 "$(cat "$pid_file")" 2>/dev/null; then
        echo "wine-server: the foreground server did not stay up; see $wine_dir/server.log" >&2
        wineserver -k 2>/dev/null || true
        exit 1
    fi
}

stop() {
    wineserver -k 2>/dev/null || true
    wineserver -w
    rm -f "$pid_file"
}

case $action in
    start) start ;;
    stop) stop ;;
    *) echo "usage: $0 start|stop WINE_DIR" >&2; exit 2 ;;
esac
