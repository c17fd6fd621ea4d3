#!/usr/bin/python3
"""The window as a screen reader and a keyboard user meet it: the real program
on the test display, read through the accessibility bus (AT-SPI) and driven
with xdotool. Usage: accessibility_test.py PIVORA_BINARY"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

PIVORA = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
BUTTONS = ["Open", "Play", "Turn anti-clockwise", "Turn clockwise", "Save"]


def wait_for(what, condition, timeout=15.0):
    """The condition's first true value, or a failure naming `what`."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except Exception:  # an object that went away in the middle of a read
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


def xdo(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=30)


def focus_window(title):
    """Gives the keyboard focus to the visible window with this title (no window manager does)."""
    window = wait_for("window " + title, lambda: subprocess.run(
        # The main window's title names its movie first: "clip.mp4 — Pivora".
        ["xdotool", "search", "--onlyvisible", "--name", "^(.* )?" + title + "$"],
        capture_output=True, text=True).stdout.split())[0]
    time.sleep(0.2)
    xdo("windowfocus", "--sync", window)


class AccessibilityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="pivora-a11y-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.movie = os.path.join(cls.folder, "clip.mp4")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=20",
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", cls.movie], check=True)
        # A session bus of the test's own, on which the accessibility bus starts
        # on demand; no display for it, so that it leaves no mark on the shared one.
        services = os.path.join(cls.folder, "services")
        os.mkdir(services)
        with open(os.path.join(services, "org.a11y.Bus.service"), "w") as service:
            service.write("[D-BUS Service]\nName=org.a11y.Bus\nExec=/usr/libexec/at-spi-bus-launcher\n")
        config = os.path.join(cls.folder, "bus.conf")
        with open(config, "w") as bus:
            bus.write(BUS_CONFIG.format(services=services))
        environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        printed = subprocess.run(["dbus-daemon", "--config-file=" + config, "--fork", "--print-address=1",
                                  "--print-pid=1"], env=environment, capture_output=True, text=True,
                                 check=True).stdout.split("\n")
        cls.addClassCleanup(os.kill, int(printed[1]), signal.SIGTERM)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = printed[0]
        global pyatspi
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", ImportWarning)
            import pyatspi

        program_environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                                   XDG_STATE_HOME=os.path.join(cls.folder, "state"))
        cls.errors = open(os.path.join(cls.folder, "errors.txt"), "w+")
        cls.addClassCleanup(cls.errors.close)
        cls.program = subprocess.Popen([PIVORA], env=program_environment, cwd=cls.folder,
                                       stdout=subprocess.DEVNULL, stderr=cls.errors)
        cls.addClassCleanup(cls.end_program)
        cls.client = wait_for("the window's drawn controls", cls.find_client, timeout=30)
        focus_window("Pivora")

    @classmethod
    def end_program(cls):
        cls.program.terminate()
        try:
            cls.program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.program.kill()
            cls.program.wait()
        cls.errors.seek(0)
        sys.stderr.write(cls.errors.read())

    @staticmethod
    def find_client():
        """The main window's client: the object that holds the job list."""
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != "pivora":
                continue
            found = pyatspi.findDescendant(
                app, lambda o: o.getRole() == pyatspi.ROLE_LIST and o.name == "Saved copies")
            if found is not None:
                return found.parent
        return None

    def buttons(self):
        return [child for child in self.client if child.getRole() == pyatspi.ROLE_PUSH_BUTTON]

    def button(self, index):
        return self.buttons()[index]

    def job_list(self):
        return next(child for child in self.client if child.getRole() == pyatspi.ROLE_LIST)

    @staticmethod
    def has(accessible, state):
        return accessible.getState().contains(state)

    def focused_name(self):
        return next((b.name for b in self.buttons() + list(self.job_list())
                     if self.has(b, pyatspi.STATE_FOCUSED)), None)

    def press_key(self, key, title="Pivora"):
        focus_window(title)
        xdo("key", key)

    def app(self):
        return next(a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "pivora")

    def dialog(self, title):
        return pyatspi.findDescendant(
            self.app(), lambda o: o.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER) and o.name == title)

    def test_buttons_keys_and_job_rows(self):
        # Without a movie only Open can be pressed.
        self.assertEqual([b.name for b in self.buttons()], BUTTONS)
        self.assertEqual([self.has(b, pyatspi.STATE_SENSITIVE) for b in self.buttons()],
                         [True, False, False, False, False])
        self.assertIn("Press", [self.button(0).queryAction().getName(i)
                                for i in range(self.button(0).queryAction().nActions)])

        # Tab finds Open, the only one enabled, and keeps to it; Return opens the dialog.
        self.press_key("Tab")
        wait_for("Open focused", lambda: self.focused_name() == "Open")
        self.press_key("Tab")
        time.sleep(0.3)
        self.assertEqual(self.focused_name(), "Open")
        self.press_key("Return")
        wait_for("the open dialog", lambda: self.dialog("Select movie to rotate"))
        self.press_key("ctrl+a", "Select movie to rotate")
        xdo("type", "--delay", "2", self.movie)
        time.sleep(0.2)
        xdo("key", "Return")

        # The movie plays at once (it lasts longer than the test), and the button says what a press does.
        wait_for("the button named Pause", lambda: self.button(1).name == "Pause")
        self.assertTrue(self.has(self.button(1), pyatspi.STATE_SENSITIVE))
        # Tab walks the enabled buttons in order, round past Save, which has nothing to save.
        self.assertFalse(self.has(self.button(4), pyatspi.STATE_SENSITIVE))
        order = []
        for _ in range(4):
            self.press_key("Tab")
            time.sleep(0.2)
            order.append(wait_for("a focused button", self.focused_name))
        self.assertEqual(order, ["Pause", "Turn anti-clockwise", "Turn clockwise", "Open"])

        # Return presses the focused button: a turn makes Save available.
        self.press_key("shift+Tab")
        wait_for("turn clockwise focused", lambda: self.focused_name() == "Turn clockwise")
        self.press_key("Return")
        wait_for("save enabled", lambda: self.has(self.button(4), pyatspi.STATE_SENSITIVE))
        # Space stays play and pause, and the button's name follows.
        self.press_key("space")
        wait_for("the button named Play", lambda: self.button(1).name == "Play")
        self.press_key("space")
        wait_for("the button named Pause", lambda: self.button(1).name == "Pause")
        self.assertEqual(self.focused_name(), "Turn clockwise")

        # A screen reader's press: turning back leaves nothing to save, then turn again.
        self.button(2).queryAction().doAction(0)
        wait_for("save unavailable", lambda: not self.has(self.button(4), pyatspi.STATE_SENSITIVE))
        self.button(3).queryAction().doAction(0)
        wait_for("save available", lambda: self.has(self.button(4), pyatspi.STATE_SENSITIVE))

        # Save through the keyboard: its row reads as the card's file and status lines.
        self.press_key("Tab")
        wait_for("save focused", lambda: self.focused_name() == "Save")
        self.press_key("Return")
        wait_for("the save dialog", lambda: self.dialog("Save rotated movie as"))
        self.press_key("Return", "Save rotated movie as")
        row = wait_for("a finished job's row", lambda: next(
            (r for r in self.job_list() if r.name.endswith("Status: Complete")), None), timeout=30)
        self.assertEqual(row.getRole(), pyatspi.ROLE_LIST_ITEM)
        # The file line names the movie (and may name the copy too); the status line comes last.
        self.assertIn("clip.mp4", row.name.split(", Status:")[0])
        self.assertTrue(os.path.exists(os.path.join(self.folder, "clip.rotated.mp4")))
        action = row.queryAction()
        self.assertEqual((action.getName(0), action.getDescription(0)), ("Press", "Remove from the list"))

        # Tab goes on from Save into the rows; Return there removes the job.
        self.press_key("Tab")
        wait_for("the row focused", lambda: self.focused_name() == row.name)
        self.press_key("Return")
        wait_for("the row gone", lambda: self.job_list().childCount == 0)
        self.press_key("Tab")
        wait_for("back at the first button", lambda: self.focused_name() == "Open")


if __name__ == "__main__":
    unittest.main()
