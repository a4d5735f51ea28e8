"""Backend-level end-to-end tests: the GTK module driven by backend-probe in a virtual
desktop. Each probe line is one callback the shell would have received."""

import ast
import json
import os
import re
import signal
import tempfile
import unittest

import harness

PROBE = os.path.join(harness.BIN_DIR, "backend-probe")
MODULE = os.path.join(harness.BIN_DIR, "shell-gtk.so")


class BackendCase(unittest.TestCase):
    """One desktop session and page server per group; one probe per test."""

    window_manager = True

    @classmethod
    def setUpClass(cls):
        cls.session = harness.start_session(window_manager=cls.window_manager)
        cls.server = harness.PageServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.session.close()

    def setUp(self):
        self._probes = []

    def tearDown(self):
        for probe in self._probes:
            probe.stop()

    def start_probe(self, url, *options, title=None):
        title = title or f"probe-{self.id().rsplit('.', 1)[-1]}"
        probe = self.session.spawn([PROBE, "--module", MODULE, "--url", url, "--title", title, *options], stdin=True)
        self._probes.append(probe)
        probe.wait_for_line(lambda line: line in ("window-created",) or line.startswith("window-error"))
        return probe

    def wait_for_state(self, probe, expected):
        """Asks the probe for its window's state until the report contains `expected`."""
        def reached():
            start = len(probe.lines)
            probe.send("state")
            return expected in probe.wait_for_line("state", start=start)
        harness.wait_until(reached, timeout=5, interval=0.2, what=expected)

    def hold_key(self, keysym, mask):
        """Another client's grab of keysym with the X modifier mask; released after the test."""
        holder = self.session.spawn([os.path.join(harness.BIN_DIR, "hold-key"), keysym, str(mask)])
        self._probes.append(holder)
        return holder.wait_for_line(lambda line: line in ("held", "taken"))

    def page(self, path, body):
        self.server.add_html(path, body)
        return self.server.url(path)


class WindowTest(BackendCase):
    def test_maps_at_its_size_and_cannot_be_made_smaller_than_its_minimum(self):
        probe = self.start_probe(self.page("/size.html", "<p>size</p>"), "--size", "700x640", "--min", "400x560",
                                 title="probe-size")
        window = self.session.find_window_by_name("^probe-size$")
        harness.wait_until(lambda: self.session.window_geometry(window)[2:] == (700, 640), what="the initial size")

        self.session.xdotool("windowsize", window, "200", "200")
        harness.wait_until(lambda: self.session.window_geometry(window)[2:] == (400, 560),
                           what="the size clamped to the minimum")
        self.wait_for_state(probe, "size=400x560")

    def test_invisible_window_loads_and_runs_its_page_without_being_mapped(self):
        url = self.page("/hidden.html", "<script>report({hidden: document.visibilityState})</script>")
        probe = self.start_probe(url, "--hidden", title="probe-hidden")
        self.server.wait_for_report(lambda report: "hidden" in report)
        self.assertIn("/hidden.html", self.server.requests)
        self.assertEqual(self.session.visible_windows("^probe-hidden$"), [])
        probe.send("state")
        self.assertIn("visible=0 focused=0", probe.wait_for_line("state"))

    def test_show_focus_and_hide_follow_the_requests(self):
        probe = self.start_probe(self.page("/present.html", "<p>present</p>"), "--hidden", title="probe-present")
        for command, expected in (("show", "visible=1 focused=1"), ("minimize", "visible=1 focused=0 minimized=1"),
                                  ("unminimize", "visible=1 focused=1 minimized=0"), ("hide", "visible=0")):
            with self.subTest(command=command):
                probe.send(command)
                probe.wait_for_line(f"done {command}")
                self.wait_for_state(probe, expected)

    def test_renders_the_page_on_screen(self):
        url = self.page("/colour.html", "<style>html,body{margin:0;height:100%;background:rgb(0,128,255)}</style>"
                                        "<script>addEventListener('load',()=>requestAnimationFrame(()=>"
                                        "setTimeout(()=>report({painted:1}),300)))</script>")
        self.start_probe(url, "--size", "500x400", title="probe-colour")
        window = self.session.find_window_by_name("^probe-colour$")
        self.server.wait_for_report(lambda report: "painted" in report)
        x, y, width, height = self.session.window_geometry(window)

        def centre_colour():
            shot = self.session.screenshot("backend-renders-page")
            pixel = self.session.run(["convert", shot, "-crop", f"1x1+{x + width // 2}+{y + height // 2}",
                                      "-depth", "8", "txt:-"]).stdout
            return "#0080FF" in pixel.upper()
        harness.wait_until(centre_colour, timeout=10, interval=0.5, what="the page's colour on screen")


class ScriptsTest(BackendCase):
    FRAME_REPORT = ("<iframe src='/frame.html' onload=\"report({name: NAME, top: typeof window.probeObject, "
                    "frame: typeof frames[0].probeObject})\"></iframe>")

    def test_user_scripts_reach_the_frames_they_are_meant_for(self):
        self.server.add_html("/frame.html", "<p>frame</p>")
        cases = [
            ("top-frame-only", "page:top:window.probeObject={}", "object", "undefined"),
            ("all-frames", "page:all:window.probeObject={}", "object", "object"),
        ]
        for name, script, top, frame in cases:
            with self.subTest(name):
                url = self.page(f"/{name}.html", self.FRAME_REPORT.replace("NAME", repr(name)))
                self.start_probe(url, "--script", script)
                report = self.server.wait_for_report(lambda r, n=name: r.get("name") == n)
                self.assertEqual((report["top"], report["frame"]), (top, frame))

    def test_page_script_runs_before_the_page_and_again_after_a_reload(self):
        url = self.page("/reload.html", "<script>report({seen: typeof window.early, count: "
                                        "performance.navigation.type})</script>")
        probe = self.start_probe(url, "--script", "page:top:window.early=1")
        first = self.server.wait_for_report(lambda r: r.get("count") == 0)
        probe.send("eval location.reload()")
        second = self.server.wait_for_report(lambda r: r.get("count") == 1)
        self.assertEqual((first["seen"], second["seen"]), ("number", "number"))

    def test_shell_world_is_invisible_to_the_page(self):
        url = self.page("/isolated.html", "<script>setTimeout(()=>report({secret: typeof window.shellSecret}),200)"
                                          "</script>")
        self.start_probe(url, "--script", "shell:top:window.shellSecret=1")
        self.assertEqual(self.server.wait_for_report(lambda r: "secret" in r)["secret"], "undefined")


class ChannelTest(BackendCase):
    def test_page_scripts_posting_to_the_channel_are_refused_with_an_error(self):
        url = self.page("/page-post.html", "<script>window.webkit.messageHandlers.shell.postMessage("
                                           "JSON.stringify({command:'hide'})).then(()=>report({outcome:'accepted'}),"
                                           "e=>report({outcome:'rejected', error:String(e.message||e)}))</script>")
        probe = self.start_probe(url)
        report = self.server.wait_for_report(lambda r: "outcome" in r)
        self.assertEqual(report["outcome"], "rejected")
        self.assertIn("refused by the probe", report["error"])
        line = probe.wait_for_line("message ")
        self.assertEqual(line, f'message page {self.server.origin} {{"command":"hide"}}')

    def test_shell_world_messages_come_from_the_top_frame_with_its_origin(self):
        url = self.page("/shell-post.html", "<p>shell</p>")
        probe = self.start_probe(url, "--script",
                                 "shell:top:window.webkit.messageHandlers.shell.postMessage('{\"command\":\"ping\"}')")
        line = probe.wait_for_line("message ")
        self.assertEqual(line, f'message shell-world {self.server.origin} {{"command":"ping"}}')

    def test_a_shell_world_script_for_every_frame_is_refused(self):
        probe = self.start_probe(self.page("/any.html", "<p>any</p>"), "--script", "shell:all:void 0")
        self.assertIn("top frame", probe.wait_for_line("window-error"))


class LocalSchemeTest(BackendCase):
    SHOW_PAGE = ("shell:top:addEventListener('DOMContentLoaded',()=>window.webkit.messageHandlers.shell.postMessage("
                 "location.href+' '+document.body.innerText.trim()))")

    def test_serves_known_pages_and_answers_others_with_not_found(self):
        # With a web session the views use the session's own web context, not WebKit's
        # default one, whichever of the two the shell set first.
        for setup in ("no session", "session first", "scheme first"):
            for path, expected in (("/index.html", "served locally"), ("/missing", "no such page")):
                with self.subTest(path=path, setup=setup), tempfile.TemporaryDirectory() as folder:
                    url = f"probe-local://host{path}"
                    scheme = ["--scheme", "probe-local"]
                    session = ["--session", folder]
                    options = {"no session": scheme, "session first": session + scheme,
                               "scheme first": scheme + session}[setup]
                    probe = self.start_probe(url, *options, "--script", self.SHOW_PAGE)
                    line = probe.wait_for_line("message ")
                    self.assertEqual(line, f"message shell-world probe-local://host {url} {expected}")
                    probe.stop()


class NavigationTest(BackendCase):
    def loaded_page(self, path, *options, title=None):
        """A probe showing `path`, once the page has said it runs."""
        url = self.page(path, f"<script>report({{loaded: {path!r}}})</script>"
                              "<a id=link href='/opened.html' target='_blank' "
                              "style='display:block;height:100vh'>open</a>")
        probe = self.start_probe(url, *options, title=title)
        self.server.wait_for_report(lambda r: r.get("loaded") == path)
        return probe

    def test_initial_load_is_put_to_the_hook(self):
        url = self.page("/never.html", "<script>report({loaded:'never'})</script>")
        probe = self.start_probe(url, "--refuse", "never")
        probe.wait_for_line(f"navigation refused {url}")
        probe.send("state")
        probe.wait_for_line("state")
        self.assertNotIn("/never.html", self.server.requests)

    def test_refused_navigation_leaves_the_page_where_it_was(self):
        self.server.add_html("/elsewhere.html", "<script>report({arrived:'elsewhere'})</script>")
        probe = self.loaded_page("/stay.html", "--refuse", "elsewhere")
        for how in ("eval location.href='/elsewhere.html'", f"load {self.server.url('/elsewhere.html')}"):
            with self.subTest(how):
                start = len(probe.lines)
                probe.send(how)
                probe.wait_for_line(f"navigation refused {self.server.url('/elsewhere.html')}", start=start)
                probe.send("eval setTimeout(()=>report({still: location.pathname}), 300)")
                self.assertEqual(self.server.wait_for_report(lambda r: "still" in r)["still"], "/stay.html")
                self.server.reports.clear()
        self.assertNotIn("/elsewhere.html", self.server.requests)

    def test_a_link_asking_for_a_new_window_loads_in_the_same_window(self):
        self.server.add_html("/opened.html", "<script>report({opened: location.pathname})</script>")
        probe = self.loaded_page("/opener.html", title="probe-opener")
        window = self.session.find_window_by_name("^probe-opener$")
        self.session.xdotool("mousemove", "--window", window, "100", "100", "click", "1")
        probe.wait_for_line(f"navigation allowed {self.server.url('/opened.html')}")
        self.assertEqual(self.server.wait_for_report(lambda r: "opened" in r)["opened"], "/opened.html")
        self.assertEqual(len(self.session.visible_windows("^probe-opener$")), 1)
        asked = [line for line in probe.lines if f"{self.server.url('/opened.html')} " in line]
        self.assertEqual(asked, [f"navigation allowed {self.server.url('/opened.html')} frame=top gesture=1 kind=link"],
                         "the hook is asked once per request, as the top frame's, with the user's gesture")


class TrayTest(BackendCase):
    def properties(self, name, path="/StatusNotifierItem"):
        text = self.session.gdbus_call(name, path, "org.freedesktop.DBus.Properties.GetAll",
                                       "org.kde.StatusNotifierItem")
        return text

    def item_name(self, probe):
        pid = probe.popen.pid
        return harness.wait_until(
            lambda: next((n for n in self.session.bus_names() if n == f"org.kde.StatusNotifierItem-{pid}-1"), None),
            what="the status notifier item on the bus")

    def layout(self, name):
        return self.session.gdbus_call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]")

    def start_watcher(self, *arguments):
        """A watcher that ends with the test, so the next one can take the name."""
        watcher = self.session.start_watcher(*arguments)
        self._probes.append(watcher)
        return watcher

    @staticmethod
    def pixmaps(properties):
        """{(width, height): bytes} of the item's IconPixmap, in the order given; gdbus names
        the byte type on the first array only."""
        listed = re.search(r"'IconPixmap': <(\[.*?\])>", properties).group(1)
        return {(int(width), int(height)): bytes(int(byte, 16) for byte in values.split(", "))
                for width, height, values in re.findall(r"\((\d+), (\d+), \[(?:byte )?([^\]]*)\]\)", listed)}

    def registrations(self, watcher, start=0):
        return [line for line in watcher.lines[start:] if line.startswith("registered ")]

    def test_item_registers_with_the_watcher_and_publishes_its_icon_and_menu(self):
        watcher = self.start_watcher()
        probe = self.start_probe(self.page("/tray.html", "<p>tray</p>"), "--tray")
        probe.wait_for_line("tray-ready")
        name = self.item_name(probe)
        self.assertIn(name, watcher.wait_for_line("registered "))

        properties = self.properties(name)
        self.assertIn("'ItemIsMenu': <true>", properties)
        self.assertIn("'Menu': <objectpath '/MenuBar'>", properties)
        self.assertIn("'Id': <'probe'>", properties)
        self.assertIn("'Probe', '')>", properties)  # the tooltip's title
        self.assertIn("'IconName': <'probe-icon'>", properties)
        pixmaps = self.pixmaps(properties)
        self.assertEqual(list(pixmaps), [(2, 2)] + [(size, size) for size in (16, 22, 24, 32, 48, 64)])
        # RGBA (255,0,0,255) (0,255,0,255) (0,0,255,255) (16,32,48,128) as ARGB bytes.
        self.assertEqual(pixmaps[(2, 2)], bytes([0xff, 0xff, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00,
                                                 0xff, 0x00, 0x00, 0xff, 0x80, 0x10, 0x20, 0x30]))
        for (width, height), pixels in pixmaps.items():
            with self.subTest(size=width):
                self.assertEqual(len(pixels), width * height * 4)
                # Scaled, each corner keeps the colour of the pixel it came from (A, R, G, B).
                row = width * 4
                corners = [pixels[:4], pixels[row - 4:row], pixels[-row:][:4], pixels[-4:]]
                for corner, expected in zip(corners, [(255, 255, 0, 0), (255, 0, 255, 0), (255, 0, 0, 255),
                                                      (128, 16, 32, 48)]):
                    self.assertLess(max(abs(a - b) for a, b in zip(corner, expected)), 0x30, list(corner))

        layout = self.layout(name)
        labels = re.findall(r"'label': <'([^']*)'>", layout)
        self.assertEqual(labels, ["Open", "Start at login", "Quit"])
        self.assertEqual(layout.count("'type': <'separator'>"), 2)
        self.assertIn("'shortcut': <[['Alt', 'space']]>", layout)
        self.assertIn("'shortcut': <[['Control', 'q']]>", layout)
        check_item = next(entry for entry in re.findall(r"\{[^}]*\}", layout) if "Start at login" in entry)
        self.assertIn("'toggle-type': <'checkmark'>", check_item)
        self.assertIn("'toggle-state': <1>", check_item)

    def test_a_refused_registration_is_tried_again_until_it_is_taken(self):
        watcher = self.start_watcher("--refuse", "3")
        probe = self.start_probe(self.page("/tray-refused.html", "<p>tray</p>"), "--tray")
        probe.wait_for_line("tray-ready")
        name = self.item_name(probe)
        self.assertIn(name, watcher.wait_for_line("registered ", timeout=20))
        self.assertEqual([line for line in watcher.lines if line.startswith("refused ")], [f"refused {name}"] * 3)
        self.assertEqual(len(self.registrations(watcher)), 1)

    def test_every_new_watcher_and_every_announced_host_hears_of_the_item(self):
        first = self.start_watcher()
        probe = self.start_probe(self.page("/tray-hosts.html", "<p>tray</p>"), "--tray")
        probe.wait_for_line("tray-ready")
        name = self.item_name(probe)
        first.wait_for_line("registered ")
        start = len(first.lines)
        first.send("host")
        self.assertIn(name, first.wait_for_line("registered ", start=start))

        first.stop()
        second = self.start_watcher()
        self.assertIn(name, second.wait_for_line("registered "))
        self.assertEqual(len(self.registrations(second)), 1)

    def test_without_a_watcher_the_item_and_its_menu_still_work(self):
        probe = self.start_probe(self.page("/tray-alone.html", "<p>tray</p>"), "--tray")
        probe.wait_for_line("tray-ready")
        name = self.item_name(probe)
        self.assertNotIn("org.kde.StatusNotifierWatcher", self.session.bus_names())
        item = self.check_item_id(self.layout(name))
        self.session.gdbus_call(name, "/MenuBar", "com.canonical.dbusmenu.Event", item, "clicked", "<0>", "0")
        self.assertEqual(probe.wait_for_line("menu "), "menu probe login")
        watcher = self.start_watcher()
        self.assertIn(name, watcher.wait_for_line("registered "))

    def check_item_id(self, layout):
        for match in re.finditer(r"\((\d+), \{([^}]*)\}", layout):
            if "Start at login" in match.group(2):
                return match.group(1)
        self.fail(f"no check item in {layout}")

    def test_choosing_items_reports_them_and_flips_the_check_mark(self):
        probe = self.start_probe(self.page("/tray-click.html", "<p>tray</p>"), "--tray")
        probe.wait_for_line("tray-ready")
        name = self.item_name(probe)
        item = self.check_item_id(self.layout(name))
        self.session.gdbus_call(name, "/MenuBar", "com.canonical.dbusmenu.Event", item, "clicked", "<0>", "0")
        self.assertEqual(probe.wait_for_line("menu "), "menu probe login")
        harness.wait_until(lambda: "'toggle-state': <0>" in self.layout(name), what="the mark cleared by the click")

        probe.send("check login 1")
        probe.wait_for_line("checked")
        harness.wait_until(lambda: "'toggle-state': <1>" in self.layout(name), what="the mark set again")


class ShortcutTest(BackendCase):
    def test_presses_and_releases_arrive_once_whatever_the_lock_keys(self):
        probe = self.start_probe(self.page("/keys.html", "<p>keys</p>"), "--shortcut", "alt+space")
        probe.wait_for_line("shortcut-ready")
        for locks in ([], ["Caps_Lock"], ["Num_Lock"]):
            with self.subTest(locks=locks):
                for key in locks:
                    self.session.xdotool("key", key)
                start = len(probe.lines)
                self.session.xdotool("key", "alt+space")
                probe.wait_for_line("shortcut released", start=start)
                events = [line for line in probe.lines[start:] if line.startswith("shortcut ")]
                self.assertEqual(events, ["shortcut pressed", "shortcut released"])
                for key in locks:
                    self.session.xdotool("key", key)

    def test_a_combination_held_by_another_client_is_reported_and_left_whole(self):
        alt, caps_lock = 0x8, 0x2
        self.assertEqual(self.hold_key("space", alt), "held")
        # The probe stops as it prints the refusal, so nothing the backend left for a later
        # turn of its loop reaches the display server before the second grab below.
        probe = self.start_probe(self.page("/taken.html", "<p>taken</p>"), "--shortcut", "alt+space",
                                 "--stop-after-shortcut")
        try:
            self.assertEqual(probe.wait_for_line("shortcut-"),
                             "shortcut-error Alt+Espace est déjà pris par le bureau ou par une autre application ; "
                             "libérez cette combinaison dans les réglages du clavier du bureau ou du gestionnaire "
                             "de fenêtres, puis relancez l'application")
            # The lock-key variants granted before the refusal were let go before it was reported.
            self.assertEqual(self.hold_key("space", alt | caps_lock), "held")
        finally:
            os.kill(probe.popen.pid, signal.SIGCONT)


if __name__ == "__main__":
    unittest.main()
