#!/usr/bin/env python3
"""The real panel under a private X server, seen through the accessibility bus (AT-SPI) as a
screen reader or UI automation sees it: the four edit boxes are found by their names and the
port labels carry their descriptions. Run inside its own session bus:

    dbus-run-session -- accessibility_e2e_test.py MOTOR_PANEL APP_ID
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Each edit box's name, and the text it starts with, which tells the boxes apart.
EDIT_BOXES = {"目地位置": "50", "实际位置": "50", "目标地址": "010203", "通读所取得的地址=": ""}
LABEL_DESCRIPTIONS = ["当前选择的串口", "串口打开的结果"]


def wait_until(condition, timeout=20.0):
    """Re-checks a condition of another process: the bus offers no event for it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    return None


def start_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        raise SystemExit("Xvfb did not start")
    return server, ":" + number


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def every_node(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from every_node(child)


def main():
    program, app_id = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        # A copy of its own: the panel keeps its saved port file beside the program.
        program_dir = os.path.join(tmp, "program")
        os.makedirs(program_dir)
        panel_path = shutil.copy(program, os.path.join(program_dir, "motor-panel"))
        server, display = start_x_server()
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   MOTOR_PANEL_PORT_DIR=os.path.join(tmp, "ports"),
                   XDG_CONFIG_HOME=os.path.join(tmp, "config"))
        panel = subprocess.Popen([panel_path], env=env)
        try:
            Atspi.init()
            app = wait_until(lambda: application_of(panel.pid))
            if app is None:
                raise SystemExit("the panel never appeared on the accessibility bus")
            # The window's parts appear once it is shown.
            nodes = wait_until(lambda: len([n for n in every_node(app)
                                            if n.get_role() == Atspi.Role.TEXT]) >= len(EDIT_BOXES)
                               and list(every_node(app)))
            boxes = {}
            descriptions = set()
            for node in nodes or []:
                if node.get_role() == Atspi.Role.TEXT:
                    boxes.setdefault(node.get_name(), []).append(
                        Atspi.Text.get_text(node, 0, -1))
                descriptions.add(node.get_description())
            for name, text in EDIT_BOXES.items():
                if boxes.get(name) != [text]:
                    failures.append(f"edit box {name}: text boxes of that name hold "
                                    f"{boxes.get(name, [])}, not one with '{text}'")
                else:
                    print(f"found edit box {name} holding '{text}'")
            for description in LABEL_DESCRIPTIONS:
                if description not in descriptions:
                    failures.append(f"no part described as {description}")
                else:
                    print(f"found label described as {description}")
            # The window's class is the application id, the desktop entry's StartupWMClass.
            wm_class = "^" + app_id.replace(".", r"\.") + "$"
            found = subprocess.run(["xdotool", "search", "--class", wm_class],
                                   env=env, capture_output=True, text=True)
            if found.returncode != 0 or not found.stdout.strip():
                failures.append(f"no window of class {app_id}")
        finally:
            panel.send_signal(signal.SIGTERM)
            panel.wait(10)
            server.terminate()
            server.wait(10)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
