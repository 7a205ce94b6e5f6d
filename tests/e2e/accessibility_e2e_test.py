#!/usr/bin/python3
"""The window as a screen reader meets it: the real build/orva on a private X
server (Xvfb) and a private session bus (dbus-run-session) with the AT-SPI bus
launcher, read and driven by pyatspi, the client library Orca is built on.

Run as `accessibility_e2e_test.py ORVA SELECTION_OWNER TEST_NAME`, with the
program that holds the clipboard for a paste: each test gets its
own X server, session bus, accessibility bus and program folder, so CTest
runs them in parallel. The script starts the X server and then runs itself
again inside dbus-run-session, whose bus daemon starts the launcher on demand
with the X display in its environment. The OnWayland case gets a headless sway
without X instead, and the window runs as a native Wayland client."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

APP_TITLE = "ORVA — safe, not a gate"
NOT_FOUND_UK = "Сейф (vault.bin) не знайдено поряд із програмою."
CREATED_UK = "Сейф створено (136 байт). Тепер відкрийте його цим самим кодом."
OPENED_UK = "Сейф відкрито. Робоча конфігурація:"
WORKING_CONFIG = ("OPCONFIG v1: profile=CLASS-2; policy=STRICT; allow=USB-KEY-7731; "
                  "flag=ORVA{only_key_unlocks}")
# Typed by XTest: letters, digits and punctuation that xdotool types on any layout.
CODE = "Zq7-kW2m!x"
# Pasted from another program's clipboard, then erased.
PASTE = "Vb3.uPq9;Tr"
OPEN_TOOLTIP_UK = ("Спроба розшифрувати дані ключем із коду. Немає перевірки «вірно/ні» — "
                   "лише результат.")
OPEN_TOOLTIP_EN = ("Tries to decrypt the data with the key derived from the code. No "
                   "'valid/invalid' check — just the result.")

# What the window shows at start, in reading order: role and name.
TREE_UK = [
    ("heading", "ORVA — сейф, а не гейт"),
    ("toggle button", "UK"),
    ("toggle button", "EN"),
    ("label", "Код — це ключ, а не пароль на перевірку. Без ключа даних просто немає."),
    ("label", "Сейф: vault.bin поряд не знайдено"),
    ("heading", "Відкрити сейф"),
    ("label", "Уведіть код доступу — програма спробує відкрити сейф цим ключем."),
    ("password text", "код доступу"),
    ("push button", "Відкрити"),
    ("push button", "Створити власний сейф (щоб побачити успіх)"),
    ("status bar", "Уведіть код і натисніть «Відкрити»."),
    ("push button", "Як це працює"),
]
TREE_EN = [
    ("heading", "ORVA — a safe, not a gate"),
    ("toggle button", "UK"),
    ("toggle button", "EN"),
    ("label", "The code is a key, not a password to verify. Without the key, the data "
              "simply isn't there."),
    ("label", "Vault: vault.bin not found next to the app"),
    ("heading", "Open the safe"),
    ("label", "Enter the access code — the app will try to open the safe with this key."),
    ("password text", "access code"),
    ("push button", "Open"),
    ("push button", "Create your own safe (to see the success path)"),
    ("status bar", "Enter a code and press 'Open'."),
    ("push button", "How it works"),
]

PROGRAM = None  # the built orva, from the command line
SELECTION_OWNER = None  # a program that holds the clipboard, from the command line


def role_name(accessible):
    """The role's name as AT-SPI 2.46 (Debian 12) gives it: 2.56 (Debian 13)
    calls a push button "button"."""
    name = accessible.getRoleName()
    return "push button" if name == "button" else name


def wait_until(condition, timeout=5.0, step=0.05):
    """Polls `condition` until it returns something true; that value, or None."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(step)


def set_accessibility(enabled):
    """What a screen reader does as it starts: tell the session that
    accessibility is on (org.a11y.Status.IsEnabled on the launcher)."""
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                    "--object-path", "/org/a11y/bus", "--method",
                    "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                    "<%s>" % ("true" if enabled else "false")],
                   check=True, stdout=subprocess.DEVNULL, timeout=10)


def a11y_bus_address():
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                          "--object-path", "/org/a11y/bus", "--method",
                          "org.a11y.Bus.GetAddress"],
                         check=True, capture_output=True, text=True, timeout=10).stdout
    return out.strip().strip("(),'")


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def idle_ticks(pid):
    """The CPU ticks `pid` uses in 3 s once it has settled: once half a second
    went by without any (on a loaded machine its last frames take a while)."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        before = cpu_ticks(pid)
        time.sleep(0.5)
        if cpu_ticks(pid) == before:
            break
    before = cpu_ticks(pid)
    time.sleep(3.0)
    return cpu_ticks(pid) - before


# Read in pieces of this size; a mapping larger than the limit is an address
# sanitizer's shadow, not the program's data.
PIECE = 16 << 20
REGION_LIMIT = 4 << 30


def memory_holding(pid, needles):
    """Which of `needles` (bytes) lie anywhere in the readable memory of `pid`;
    None when it cannot be read (not root)."""
    found = set()
    try:
        with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/mem" % pid, "rb", 0) as mem:
            for line in maps:
                fields = line.split()
                if "r" not in fields[1] or (len(fields) > 5 and fields[5] in ("[vvar]",
                                                                              "[vsyscall]")):
                    continue
                start, end = (int(x, 16) for x in fields[0].split("-"))
                if end - start > REGION_LIMIT:
                    continue
                # In pieces that overlap by a needle's length, so none is cut.
                overlap = max(len(n) for n in needles) - 1
                at = start
                while at < end:
                    try:
                        mem.seek(at)
                        data = mem.read(min(PIECE, end - at) + overlap)
                    except (OSError, ValueError, OverflowError):
                        break
                    found.update(n for n in needles if n in data)
                    at += PIECE
    except PermissionError:
        return None
    return found


class Program:
    """A copy of orva (its own paste helper) in a fresh folder, started from
    another working directory, as a user starts it."""

    def __init__(self, env):
        self.root = tempfile.mkdtemp(prefix="orva-a11y-")
        self.app_dir = os.path.join(self.root, "app")
        os.mkdir(self.app_dir)
        shutil.copy2(PROGRAM, os.path.join(self.app_dir, "orva"))
        self.out_path = os.path.join(self.root, "output")
        with open(self.out_path, "wb") as out:
            self.process = subprocess.Popen([os.path.join(self.app_dir, "orva")], env=env,
                                            cwd=self.root, stdout=out, stderr=out)

    def output(self):
        with open(self.out_path, "rb") as out:
            return out.read()

    def vault(self):
        return os.path.join(self.app_dir, "vault.bin")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def program_env():
    # The sanitizers' options pass, for a run against an instrumented build.
    env = {k: os.environ[k] for k in ("DISPLAY", "WAYLAND_DISPLAY", "PATH",
                                      "DBUS_SESSION_BUS_ADDRESS",
                                      "XDG_RUNTIME_DIR", "ASAN_OPTIONS", "LSAN_OPTIONS",
                                      "UBSAN_OPTIONS") if k in os.environ}
    env["LANG"] = "C.UTF-8"
    return env


class Client(unittest.TestCase):
    """A client's view of the window on the bus: the application, its frame
    and the controls, read and worked through pyatspi."""

    def start_window(self):
        """Turns accessibility on, starts the window and waits until its
        application is on the bus and its first frames have filled the tree."""
        import pyatspi  # imported where the private session bus is
        self.pyatspi = pyatspi
        set_accessibility(True)
        self.program = Program(program_env())
        self.addCleanup(self.program.close)
        self.app = wait_until(self.find_app, timeout=10)
        self.assertIsNotNone(self.app, "no application named %r on the bus; it printed %r"
                             % (APP_TITLE, self.program.output()))
        self.frame = self.app.getChildAtIndex(0)
        self.assertTrue(wait_until(lambda: self.frame.childCount >= len(TREE_UK)),
                        "the frame has %d children" % self.frame.childCount)

    def find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP_TITLE:
                return app
        return None

    def controls(self):
        return [self.frame.getChildAtIndex(i) for i in range(self.frame.childCount)]

    def tree(self):
        return [(role_name(c), c.name) for c in self.controls()]

    def control(self, role, name, timeout=5.0):
        def found():
            for c in self.controls():
                if role_name(c) == role and c.name == name:
                    return c
            return None
        control = wait_until(found, timeout)
        self.assertIsNotNone(control, "no %s %r in %r" % (role, name, self.tree()))
        return control

    def act(self, control):
        action = control.queryAction()
        self.assertEqual(action.nActions, 1)
        self.assertTrue(action.doAction(0))


class AccessibleWindow(Client):
    """The window with a client on the bus: accessibility is on before it starts."""

    def setUp(self):
        self.events = []
        self.start_window()
        # The window has the keyboard focus, as a window manager gives it.
        self.focus_window()

    def states(self, control):
        return {self.pyatspi.stateToString(s) for s in control.getState().getStates()}

    def listen(self, *kinds):
        def on_event(event):
            try:
                self.events.append((event.type, role_name(event.source),
                                    event.source.name, event.detail1,
                                    str(event.any_data) if event.any_data is not None else ""))
            except Exception:  # an object gone by the time it is read
                pass
        self.pyatspi.Registry.registerEventListener(on_event, *kinds)
        self.addCleanup(self.pyatspi.Registry.deregisterEventListener, on_event, *kinds)

    def pump(self, condition, timeout=5.0):
        """Runs the client's event loop until `condition` holds; whether it did."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while context.iteration(False):
                pass
            if condition():
                return True
            time.sleep(0.02)
        return condition()

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), check=True, timeout=10,
                       stdout=subprocess.DEVNULL)

    def focus_window(self):
        out = subprocess.run(["xdotool", "search", "--sync", "--pid",
                              str(self.program.process.pid)],
                             capture_output=True, text=True, timeout=10).stdout.split()
        self.assertTrue(out, "no window of the program")
        self.xdotool("windowfocus", "--sync", out[-1])

    def every_text(self):
        """Every name, description and text of every accessible of the application."""
        texts = []

        def walk(obj):
            texts.append(obj.name or "")
            texts.append(obj.description or "")
            try:
                text = obj.queryText()
                texts.append(text.getText(0, -1))
                texts.append(str(text.characterCount))
            except NotImplementedError:
                pass
            for i in range(obj.childCount):
                walk(obj.getChildAtIndex(i))
        walk(self.app)
        return texts

    def test_tree_has_roles_names_and_states_in_both_languages(self):
        self.assertEqual(role_name(self.app), "application")
        self.assertEqual(role_name(self.frame), "frame")
        self.assertEqual(self.frame.name, APP_TITLE)
        self.assertEqual(self.tree(), TREE_UK)
        self.assertEqual(self.control("push button", "Відкрити").description, OPEN_TOOLTIP_UK)

        # The window's activation, which a screen reader follows: the focus
        # goes to the desktop and back.
        self.listen("window:activate", "window:deactivate")
        root = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True,
                              timeout=10).stdout.split("Window id: ")[1].split()[0]
        self.xdotool("windowfocus", root)
        self.assertTrue(self.pump(lambda: ("window:deactivate", "frame", APP_TITLE) in
                                  [e[:3] for e in self.events]), self.events)
        self.assertNotIn("active", self.states(self.frame))
        self.assertNotIn("focused", self.states(self.control("password text", "код доступу")))
        self.focus_window()
        self.assertTrue(self.pump(lambda: ("window:activate", "frame", APP_TITLE) in
                                  [e[:3] for e in self.events]), self.events)
        self.assertIn("active", self.states(self.frame))
        field = self.control("password text", "код доступу")
        self.assertEqual(field.queryText().getText(0, -1), "")
        self.assertLessEqual({"focusable", "editable", "focused"}, self.states(field))
        uk = self.control("toggle button", "UK")
        en = self.control("toggle button", "EN")
        self.assertIn("checked", self.states(uk))
        self.assertNotIn("checked", self.states(en))
        header = self.control("push button", "Як це працює")
        self.assertIn("expandable", self.states(header))
        self.assertNotIn("expanded", self.states(header))

        # Extents are where the controls are drawn in the window: the title
        # left of the toggles, the field left of Open on one row.
        box = {c.name: c.queryComponent().getExtents(self.pyatspi.WINDOW_COORDS)
               for c in self.controls()}
        self.assertLess(box["ORVA — сейф, а не гейт"].x, box["UK"].x)
        self.assertLess(box["UK"].x, box["EN"].x)
        self.assertLess(box["код доступу"].x + box["код доступу"].width,
                        box["Відкрити"].x + 1)
        self.assertLess(abs((box["код доступу"].y + box["код доступу"].height / 2)
                            - (box["Відкрити"].y + box["Відкрити"].height / 2)), 2)
        frame_box = self.frame.queryComponent().getExtents(self.pyatspi.WINDOW_COORDS)
        for name, b in box.items():
            self.assertTrue(0 <= b.x and b.x + b.width <= frame_box.width and
                            0 <= b.y and b.y + b.height <= frame_box.height, name)

        # The EN toggle's action does what its click does: every name follows.
        self.act(en)
        self.control("push button", "Open")
        self.assertEqual(self.tree(), TREE_EN)
        self.assertEqual(self.control("push button", "Open").description, OPEN_TOOLTIP_EN)
        self.assertIn("checked", self.states(self.control("toggle button", "EN")))
        self.assertNotIn("checked", self.states(self.control("toggle button", "UK")))
        # The header's action opens it: its body follows it, in the language shown.
        self.act(self.control("push button", "How it works"))
        self.assertTrue(wait_until(lambda: "expanded" in self.states(
            self.control("push button", "How it works"))))
        names = [n for _, n in self.tree()]
        self.assertTrue(names[-1].startswith("1) The author locks"), names[-1])

    def test_open_action_announces_not_found(self):
        self.listen("object:property-change:accessible-name", "object:text-changed:insert")
        self.act(self.control("push button", "Відкрити"))
        status = self.control("status bar", NOT_FOUND_UK)
        attributes = dict(a.split(":", 1) for a in status.getAttributes())
        self.assertEqual(attributes.get("live"), "polite")
        self.assertTrue(self.pump(lambda: any(
            e[1] == "status bar" and e[0] == "object:property-change:accessible-name" and
            e[2] == NOT_FOUND_UK for e in self.events)), self.events)
        self.assertTrue(self.pump(lambda: any(
            e[1] == "status bar" and e[0].startswith("object:text-changed:insert") and
            e[4] == NOT_FOUND_UK for e in self.events)), self.events)

    def test_focus_follows_tab(self):
        self.listen("object:state-changed:focused")
        self.focus_window()
        self.xdotool("key", "Tab")
        self.assertTrue(self.pump(lambda: any(
            e[0] == "object:state-changed:focused" and e[1:4] == ("push button", "Відкрити", 1)
            for e in self.events)), self.events)
        self.assertIn("focused", self.states(self.control("push button", "Відкрити")))
        self.assertNotIn("focused", self.states(self.control("password text", "код доступу")))
        self.xdotool("key", "Tab")
        self.assertTrue(self.pump(lambda: any(
            e[0] == "object:state-changed:focused" and e[3] == 1 and
            e[2] == "Створити власний сейф (щоб побачити успіх)" for e in self.events)),
            self.events)

    def test_create_and_open_through_the_tree_keep_the_code_off_the_bus(self):
        recording = os.path.join(self.program.root, "bus.txt")
        with open(recording, "wb") as out:
            monitor = subprocess.Popen(["dbus-monitor", "--address", a11y_bus_address()],
                                       stdout=out, stderr=subprocess.DEVNULL)
        self.addCleanup(monitor.wait, 5)
        self.addCleanup(monitor.terminate)
        self.listen("object:text-changed", "object:property-change", "object:state-changed")
        self.focus_window()
        time.sleep(0.5)  # the monitor is listening

        self.act(self.control("push button", "Створити власний сейф (щоб побачити успіх)"))
        # Found by its place: the second code field, in the section now open.
        fields = wait_until(lambda: [c for c in self.controls()
                                     if role_name(c) == "password text"][1:])
        self.assertTrue(fields, self.tree())
        new_code = fields[0]
        self.assertTrue(self.program.process.poll() is None)
        self.act(new_code)  # takes the caret, as a click in it does
        self.assertTrue(wait_until(lambda: "focused" in self.states(new_code)))
        # A paste from another program, erased again.
        owner = subprocess.Popen([SELECTION_OWNER, PASTE], env=program_env(),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(owner.wait, 5)
        self.addCleanup(owner.kill)
        self.assertEqual(owner.stdout.readline().strip(), b"ready")
        self.xdotool("key", "ctrl+v")
        time.sleep(0.5)
        self.assertEqual(new_code.queryText().characterCount, 0)
        self.assertFalse([t for t in self.every_text() if PASTE[:4] in t])
        self.xdotool("key", "ctrl+a", "BackSpace")
        self.xdotool("type", "--delay", "40", CODE)
        self.xdotool("key", "BackSpace")
        self.xdotool("type", "--delay", "40", CODE[-1])
        time.sleep(0.3)
        self.assertEqual(new_code.queryText().getText(0, -1), "")
        self.assertEqual(new_code.queryText().characterCount, 0)
        self.act(self.control("push button", "Створити сейф"))
        self.control("status bar", CREATED_UK)
        self.assertEqual(os.path.getsize(self.program.vault()), 136)

        # Found by its place, not by its name, which a leak would change.
        field = [c for c in self.controls() if role_name(c) == "password text"][0]
        self.act(field)
        self.assertTrue(wait_until(lambda: "focused" in self.states(field)))
        self.xdotool("type", "--delay", "40", CODE)
        time.sleep(0.3)
        self.assertEqual(field.queryText().characterCount, 0)
        self.assertFalse([t for t in self.every_text() if CODE[:4] in t or CODE in t])
        self.act(self.control("push button", "Відкрити"))
        self.control("status bar", OPENED_UK)
        config = self.control("text", "")
        self.assertEqual(config.queryText().getText(0, -1), WORKING_CONFIG)

        texts = self.every_text()
        self.assertFalse([t for t in texts if CODE[:4] in t], texts)
        # No count of the code's characters either: the fields' texts are empty.
        self.pump(lambda: False, timeout=0.5)
        for event in self.events:
            self.assertNotIn(CODE[:4], " ".join(map(str, event)))
        monitor.terminate()
        monitor.wait(5)
        with open(recording, "rb") as bus:
            recorded = bus.read()

        # Both fields emptied and left: no copy of the code stays in the
        # program, whatever the bridge and the bus library passed along.
        for field in reversed([c for c in self.controls()
                               if role_name(c) == "password text"]):
            self.act(field)
            self.assertTrue(wait_until(lambda: "focused" in self.states(field)))
            self.xdotool("key", "ctrl+a", "BackSpace")
        self.xdotool("key", "Escape")
        time.sleep(0.3)
        needles = {CODE.encode(), CODE.encode("utf-16-le"), PASTE.encode(),
                   PASTE.encode("utf-16-le")}
        found = memory_holding(self.program.process.pid, needles)
        if found is not None:
            self.assertEqual(found, set(), "copies of the code in the program's memory")
        self.assertTrue(CREATED_UK.encode() in recorded,
                        "the recording holds none of the window's events")
        for piece in (CODE, CODE[:4], CODE[-4:], PASTE, PASTE[:4], PASTE[-4:]):
            self.assertFalse(piece.encode() in recorded, "%r is on the bus" % piece)

    def test_takes_the_window_off_the_bus_when_accessibility_is_turned_off_and_back_on(self):
        # The bridge, once started, stays for the process (as in a GTK program):
        # while accessibility is off the application has no window, so nothing
        # the window shows is on the bus, and the window idles.
        def windows():
            app = self.find_app()
            return None if app is None else app.childCount
        set_accessibility(False)
        self.assertTrue(wait_until(lambda: not windows()), "the window is still on the bus")
        self.assertLessEqual(idle_ticks(self.program.process.pid), 1,
                             "CPU ticks used in 3 s of idling with accessibility off")
        set_accessibility(True)
        self.assertTrue(wait_until(lambda: windows() == 1), "the window is not back")
        self.app = self.find_app()
        self.frame = self.app.getChildAtIndex(0)
        self.assertEqual(self.frame.name, APP_TITLE)
        self.assertTrue(wait_until(lambda: self.tree() == TREE_UK), self.tree())
        self.act(self.control("push button", "Відкрити"))
        self.control("status bar", NOT_FOUND_UK)
        # Off and on once more: the window comes back as it is now.
        set_accessibility(False)
        self.assertTrue(wait_until(lambda: not windows()), "the window is still on the bus")
        set_accessibility(True)
        self.assertTrue(wait_until(lambda: windows() == 1), "the window is not back")
        self.frame = self.find_app().getChildAtIndex(0)
        now = [c if c[0] != "status bar" else (c[0], NOT_FOUND_UK) for c in TREE_UK]
        self.assertTrue(wait_until(lambda: self.tree() == now), self.tree())
        self.assertIsNone(self.program.process.poll())
        self.assertEqual(self.program.output(), b"")

    def test_idles_and_answers_a_query_quickly(self):
        # Idle with a client on the bus, the window does not spin either.
        used = idle_ticks(self.program.process.pid)
        print("%d CPU ticks in 3 s of idling with a client" % used, file=sys.stderr)
        self.assertLessEqual(used, 1)
        times = []
        for _ in range(5):
            start = time.monotonic()
            self.assertEqual(self.frame.childCount, len(TREE_UK))
            name = self.frame.getChildAtIndex(8).name
            times.append(time.monotonic() - start)
            self.assertEqual(name, "Відкрити")
            time.sleep(0.3)
        print("two queries answered in %.1f ms at most" % (max(times) * 1000), file=sys.stderr)
        self.assertLess(max(times), 0.1)


class WithoutClient(unittest.TestCase):
    """With accessibility off, or no session bus at all, nothing changes."""

    def run_idle(self, env):
        program = Program(env)
        self.addCleanup(program.close)
        time.sleep(1.0)  # start-up
        self.assertIsNone(program.process.poll())
        return program, idle_ticks(program.process.pid)

    def test_accessibility_off_puts_nothing_on_the_bus(self):
        import pyatspi
        set_accessibility(False)
        program, used = self.run_idle(program_env())
        desktop = pyatspi.Registry.getDesktop(0)
        names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
        self.assertNotIn(APP_TITLE, names)
        self.assertLessEqual(used, 1, "CPU ticks used in 3 s of idling")
        self.assertEqual(program.output(), b"")
        # A screen reader that starts later finds it.
        set_accessibility(True)
        self.assertTrue(wait_until(lambda: APP_TITLE in [
            desktop.getChildAtIndex(i).name for i in range(desktop.childCount)], timeout=5))

    def test_no_session_bus_prints_nothing_and_idles(self):
        env = program_env()
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("XDG_RUNTIME_DIR", None)
        program, used = self.run_idle(env)
        self.assertLessEqual(used, 1, "CPU ticks used in 3 s of idling")
        self.assertEqual(program.output(), b"")
        # GLib's D-Bus threads never started (the GL driver's own may run).
        names = []
        for task in os.listdir("/proc/%d/task" % program.process.pid):
            with open("/proc/%d/task/%s/comm" % (program.process.pid, task)) as comm:
                names.append(comm.read().strip())
        self.assertFalse([n for n in names if n in ("gdbus", "gmain")], names)


class OnWayland(Client):
    """The window as a native Wayland client, under a headless sway without X
    (DISPLAY unset): the bus works as on X11, and extents are in the window,
    which has no screen position there."""

    def setUp(self):
        self.start_window()

    def boxes(self, coords):
        return {c.name: tuple(c.queryComponent().getExtents(coords))
                for c in self.controls()}

    def test_tree_action_and_extents_in_the_window(self):
        self.assertNotIn("DISPLAY", program_env())
        self.assertEqual(sway_window(), ("xdg_shell", 640, 620))
        self.assertEqual(self.tree(), TREE_UK)
        frame_box = tuple(self.frame.queryComponent().getExtents(self.pyatspi.WINDOW_COORDS))
        self.assertEqual(frame_box, (0, 0, 640, 620))
        in_window = self.boxes(self.pyatspi.WINDOW_COORDS)
        # No screen position: the window's corner is the screen's origin.
        self.assertEqual(self.boxes(self.pyatspi.DESKTOP_COORDS), in_window)
        for name, (x, y, width, height) in in_window.items():
            self.assertTrue(0 <= x and x + width <= 640 and 0 <= y and y + height <= 620 and
                            width > 0 and height > 0, (name, x, y, width, height))
        self.assertLess(in_window["UK"][0], in_window["EN"][0])
        # At output scale 2 the window keeps its size in points, and so do the
        # extents, where the window now draws twice the pixels: the same places
        # within a few points, and texts' widths within the tenth that the
        # fonts' sharper metrics change them.
        swaymsg("output HEADLESS-1 scale 2")
        self.assertTrue(wait_until(lambda: sway_window() == ("xdg_shell", 640, 620)))

        def moved():
            now = self.boxes(self.pyatspi.WINDOW_COORDS)
            return now != in_window and now.keys() == in_window.keys() and now
        # The first frames at the new scale move them (fonts rasterised anew).
        at_two = wait_until(moved)
        self.assertTrue(at_two, "nothing moved")
        for name, (x, y, width, height) in at_two.items():
            x1, y1, width1, height1 = in_window[name]
            self.assertTrue(abs(x - x1) <= 3 and abs(y - y1) <= 3 and
                            abs(width - width1) <= 2 + width1 / 10 and
                            abs(height - height1) <= 2 + height1 / 10,
                            (name, at_two[name], in_window[name]))
        self.assertEqual(tuple(self.frame.queryComponent().getExtents(
            self.pyatspi.WINDOW_COORDS)), (0, 0, 640, 620))
        # An action, as on X11.
        self.act(self.control("push button", "Відкрити"))
        self.control("status bar", NOT_FOUND_UK)
        self.assertIsNone(self.program.process.poll())
        self.assertEqual(self.program.output(), b"")


def swaymsg(*args):
    """What swaymsg prints, asking the test's sway."""
    runtime = os.environ["ORVA_SWAY_RUNTIME"]
    sockets = [f for f in os.listdir(runtime) if f.startswith("sway-ipc.")]
    return subprocess.run(["swaymsg", "-s", os.path.join(runtime, sockets[0])] + list(args),
                          check=True, capture_output=True, text=True, timeout=10).stdout


def sway_window():
    """The program's window as sway has it: its shell and size in points."""
    import json

    def walk(node):
        yield node
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            yield from walk(child)
    for node in walk(json.loads(swaymsg("-t", "get_tree"))):
        if node.get("name") == APP_TITLE and "shell" in node:
            rect = node["window_rect"]
            return node["shell"], rect["width"], rect["height"]
    return None


def start_sway(session):
    """A headless sway without X, its runtime folder beside the session's;
    as nobody when run as root (sway 1.7 refuses root). The program reaches
    it through WAYLAND_DISPLAY as a path."""
    place = os.path.join(session, "sway")
    runtime = os.path.join(place, "xdg")
    os.makedirs(runtime)
    os.chmod(session, 0o711)
    os.chmod(place, 0o755)
    os.chmod(runtime, 0o700)
    config = os.path.join(place, "sway.config")
    with open(config, "w") as out:
        out.write("output HEADLESS-1 resolution 1280x1024 scale 1\n"
                  "for_window [title=\"^ORVA\"] floating enable\n"
                  "xwayland disable\n")
    argv = ["sway", "-c", config]
    if os.geteuid() == 0:
        os.chown(runtime, 65534, 65534)
        os.chown(config, 65534, 65534)
        argv = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + argv
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": place,
           "LANG": "C.UTF-8", "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
           "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
    with open(os.path.join(place, "sway.stderr"), "wb") as err:
        sway = subprocess.Popen(argv, env=env, cwd=place, stdout=subprocess.DEVNULL,
                                stderr=err)
    socket = os.path.join(runtime, "wayland-1")
    if not wait_until(lambda: os.path.exists(socket) or sway.poll() is not None, 10):
        sway.kill()
        raise RuntimeError("sway did not start")
    if sway.poll() is not None:
        with open(os.path.join(place, "sway.stderr"), "rb") as err:
            raise RuntimeError("sway did not start: %r" % err.read())
    return sway, runtime, socket


# Without -noreset the server resets as its last client leaves (the bus
# launcher's, at start), refusing connections for a moment.
def start_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1400x1300x24", "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number.decode().strip()


def main():
    global PROGRAM, SELECTION_OWNER
    if len(sys.argv) == 5 and sys.argv[1] == "--inside":
        PROGRAM, SELECTION_OWNER = sys.argv[2], sys.argv[3]
        suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[4],
                                                             sys.modules[__name__])
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        sys.exit(0 if result.wasSuccessful() else 1)
    if len(sys.argv) != 4:
        sys.exit("usage: accessibility_e2e_test.py ORVA SELECTION_OWNER TEST_NAME")
    # A session of its own: its runtime folder (where the launcher puts the
    # accessibility bus's socket), a home with nothing in it, and settings in
    # memory, so that nothing of the user's desktop is read or changed.
    session = tempfile.mkdtemp(prefix="orva-a11y-session-")
    os.chmod(session, 0o700)
    os.mkdir(os.path.join(session, "home"))
    env = {k: os.environ[k] for k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
           if k in os.environ}
    env.update({"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
           "XDG_RUNTIME_DIR": session, "HOME": os.path.join(session, "home"),
           "GSETTINGS_BACKEND": "memory"})
    if sys.argv[3].startswith("OnWayland."):
        server, runtime, socket = start_sway(session)
        env["WAYLAND_DISPLAY"] = socket
        env["ORVA_SWAY_RUNTIME"] = runtime
    else:
        server, display = start_x_server()
        env["DISPLAY"] = display
    try:
        status = subprocess.run(["dbus-run-session", "--", sys.executable, sys.argv[0],
                                 "--inside"] + sys.argv[1:], env=env,
                                timeout=110).returncode
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(10)
        shutil.rmtree(session, ignore_errors=True)
    sys.exit(status)


if __name__ == "__main__":
    main()
