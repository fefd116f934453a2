"""The rig: what one test works with (the Wine session, a display, and the
programs of one architecture), with the saver's windows as a user sees them,
and the run's displays."""

from __future__ import annotations

import os

from testkit import poll, to_565, wait_for

from .images import BLACK
from .paths import ARCHES, artifact
from .processes import HarnessError
from .wine import LANGUAGE_ENV, OPTIONS_TITLE, SECTION_SUBKEY, probe_texts
from .xserver import DummyServer, NestedServer, ResizableServer, XServer

SAVER_TITLE = "ROLLIMAR Saver"
WAIT_NOTICE_TITLE = "FormWait"
REFUSAL_TITLE = "エラー"
LAST_CHANCE_TITLE = "アプリケーション エラー"
HOST_TITLE = "Preview Host"
# Wine's X11 driver takes its monitors from Xinerama when it does not use
# XRandR; the plain Xvfb displays keep XRandR's one monitor.
X11_DRIVER_KEY = r"HKCU\Software\Wine\X11 Driver"

# What the saver shows in each language, as the tests read it: titles, box
# texts, message patterns ("{}" the argument) and the dialog's captions.
TEXTS = {
    "ja": {
        "options_title": OPTIONS_TITLE,
        "refusal_title": REFUSAL_TITLE,
        "refusal": "パスワードには対応していません。",
        "last_chance_title": LAST_CHANCE_TITLE,
        "type_error": "'{}' のデータ型が不正です",
        "key_create_error": "キー {} の作成に失敗しました",
        "not_an_integer": "'{}' は整数ではありません",
        "captions": {"GOption": "設定", "LWidth": "解像度(&W):", "LFPS": "描画速度(&S):",
                     "CFullScreen": "フルスクリーンで実行する(&F)", "CShowFPS": "FPSを表示する(&P)",
                     "CResample": "テクスチャを補完する(&R)", "CStopSampleMode": "見本の表示を停止する(&T)",
                     "BOk": "OK", "BCancel": "キャンセル"},
    },
    "en": {
        "options_title": "Settings",
        "refusal_title": "Error",
        "refusal": "Passwords are not supported.",
        "last_chance_title": "Application Error",
        "type_error": "'{}' has a wrong data type",
        "key_create_error": "The key {} could not be created",
        "not_an_integer": "'{}' is not an integer",
        "captions": {"GOption": "Settings", "LWidth": "Frame &width:", "LFPS": "Frames per &second:",
                     "CFullScreen": "Run &full screen", "CShowFPS": "Dis&play the frame rate",
                     "CResample": "Smooth the textu&re", "CStopSampleMode": "S&top the preview",
                     "BOk": "OK", "BCancel": "Cancel"},
    },
}


def language_cases(*extra):
    """(arch, language, *extra) for a case that reads the saver's texts:
    Japanese on every architecture under test, English on one of them (the
    64-bit one when it is tested), so that the second language costs one run.
    For @pytest.mark.parametrize("arch, language", ...)."""
    arches = os.environ.get("ROLLIMAR_E2E_ARCHES", " ".join(ARCHES)).split()
    english = "x86_64" if "x86_64" in arches else arches[0]
    return [(arch, "ja", *extra) for arch in arches] + [(english, "en", *extra)]


class Displays:
    """The run's X servers, one per depth and size (an Xvfb) or per monitor
    layout (a nested server), started when first asked for and kept until the
    end of the run."""

    def __init__(self, session):
        self.session = session
        self.servers = {}
        self.xinerama = False
        # The display a test changes: never shared, made afresh for each test.
        self.changing = None

    def get(self, depth, width=1024, height=768):
        key = (depth, width, height)
        if key not in self.servers:
            self.servers[key] = self._started(lambda: XServer(depth, width, height))
        return self._chosen(self.servers[key], xinerama=False)

    def get_layout(self, heads, depth=24):
        """A display whose monitors are `heads`, (x, y, width, height) in
        root coordinates, the primary first."""
        key = (depth, *(tuple(head) for head in heads))
        if key not in self.servers:
            self.servers[key] = self._started(lambda: NestedServer(heads, depth))
        return self._chosen(self.servers[key], xinerama=True)

    def get_changing(self, make):
        """A new display made by `make()` (a ResizableServer or a
        DummyServer) for one test that changes it; the one before it stops.
        Wine takes its monitors from XRandR there."""
        server = self._started(make)
        try:
            self._chosen(server, xinerama=False)
        except BaseException:
            server.stop()
            raise
        if self.changing is not None:
            self.changing.stop()
        self.changing = server
        return server

    @staticmethod
    def _started(make):
        server = make()
        try:
            server.put_desktop()
        except BaseException:
            server.stop()
            raise
        return server

    def _chosen(self, server, xinerama):
        # Set before the Wine server for the display starts, which is when
        # Wine's desktop process reads its monitors.
        if xinerama != self.xinerama:
            self._use_xinerama(xinerama)
        self.session.use_display(server)
        return server

    def _use_xinerama(self, on):
        if on:
            self.session.reg("add", X11_DRIVER_KEY, "/v", "UseXRandR", "/d", "N", "/f")
        else:
            self.session.reg("delete", X11_DRIVER_KEY, "/v", "UseXRandR", "/f", check=False)
        self.xinerama = on

    def close(self):
        try:
            if self.xinerama:
                self._use_xinerama(False)
        finally:
            for server in self.servers.values():
                server.stop()
            self.servers.clear()
            if self.changing is not None:
                self.changing.stop()
                self.changing = None


class Rig:
    """What one test works with: the session, a display, and the programs of
    one architecture."""

    def __init__(self, session, displays, arch, language="ja"):
        self.session, self.displays, self.arch = session, displays, arch
        self.language = language
        self.texts = TEXTS[language]
        self.scr = artifact(arch, "ROLLIMAR.scr")
        self.screen = None

    def program(self, name):
        return artifact(self.arch, name)

    def use(self, depth=24, width=1024, height=768):
        """Chooses the display and starts from an empty settings section."""
        self.session.kill_all()
        self.screen = self.displays.get(depth, width, height)
        self.session.reg_clear()
        return self.screen

    def use_layout(self, heads, depth=24):
        """Chooses a display of several monitors (see Displays.get_layout) and
        starts from an empty settings section."""
        self.session.kill_all()
        self.screen = self.displays.get_layout(heads, depth)
        self.session.reg_clear()
        return self.screen

    def use_resizable(self, depth=24, width=1024, height=768, largest=(1920, 1200)):
        """A new Xvfb whose mode the test changes (see ResizableServer), with
        an empty settings section."""
        self.session.kill_all()
        self.screen = self.displays.get_changing(lambda: ResizableServer(depth, width, height, largest))
        self.session.reg_clear()
        return self.screen

    def use_dummy(self, width=1024, height=768, depth=24):
        """A new Xorg dummy server whose outputs the test adds and removes
        (see DummyServer), with an empty settings section."""
        self.session.kill_all()
        self.screen = self.displays.get_changing(lambda: DummyServer(depth, width, height))
        self.session.reg_clear()
        return self.screen

    def finish(self):
        self.session.kill_all()

    def shot_name(self, what):
        return f"{what}-{self.arch}" + ("" if self.language == "ja" else f"-{self.language}")

    # The saver, in the rig's language.
    def start_saver(self, *args, env=None):
        return self.session.start(self.scr, *args, env={**LANGUAGE_ENV[self.language], **(env or {})})

    def saver_window(self, proc, timeout=30):
        """The full-screen saver window once it is up and the wait notice (if
        any) has gone."""
        screen = self.screen
        def ready():
            if not proc.alive():
                raise AssertionError(f"the saver ended early with exit code {proc.returncode}")
            found = screen.find(SAVER_TITLE, screen.covers_screen)
            return found[0] if found and not screen.find(WAIT_NOTICE_TITLE) else None
        return wait_for(ready, timeout, what="the full-screen saver window")

    def shot_until(self, name, predicate, timeout, what):
        """Takes screenshots (kept under NAME) until predicate(shot) holds, and
        returns that shot."""
        def take():
            shot = self.screen.screenshot(self.shot_name(name))
            return shot if predicate(shot) else None
        return wait_for(take, timeout, interval=0.1, what=what)

    def shot_when(self, name, predicate, timeout):
        """Takes screenshots (kept under NAME) until predicate(shot) holds or
        the time is up, and returns the last one either way: the test's own
        assertions judge it."""
        return poll(lambda: self.screen.screenshot(self.shot_name(name)), predicate, timeout, interval=0.1)

    def wait_drawing(self, name, timeout=10):
        """A screenshot once the saver has drawn: the screen is no longer the
        desktop (which a new window may show until it paints) and shows at
        least two of its colours (not only the black background)."""
        def drawn(shot):
            return shot.rgb != self.screen.desktop_rgb and len(self.desktop_like(shot.colours())) >= 2
        return self.shot_until(name, drawn, timeout, f"the saver drawing ({name})")

    def desktop_like(self, colours):
        """Those of colours that the desktop shows, as this depth gives them:
        exact at 8 bits (palette entries), else compared as 5-6-5."""
        desktop = self.screen.desktop_colours
        if self.screen.depth == 8:
            return {c for c in colours if c in desktop}
        desktop565 = {to_565(c) for c in desktop}
        return {c for c in colours if to_565(c) in desktop565}

    def foreign_colours(self, colours):
        """Colours that are neither the desktop's nor black."""
        return {c for c in colours if c != BLACK} - self.desktop_like(colours)

    def probe(self, title):
        return probe_texts(self.session, self.program("probe.exe"), title)

    def box_text(self, title):
        """The message text of the box titled `title` (its static controls)."""
        rows = self.probe(title)
        return "\n".join(r["text"] for r in rows if r["kind"] == "child" and r["cls"].lower() == "static"
                         and r["text"])

    def set_value(self, name, kind, data=None):
        """A value of any type in the settings section, written by setvalue.exe."""
        args = [SECTION_SUBKEY, name, kind] + ([data] if data is not None else [])
        code, out = self.session.run(self.program("setvalue.exe"), *args, timeout=30)
        if code != 0:
            raise HarnessError(f"setvalue.exe {' '.join(args)} failed with {code}: {out}")
