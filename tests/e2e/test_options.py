"""End-to-end tests of the options dialog: the real ROLLIMAR.scr under Wine on
Xvfb, driven with XTEST keys and clicks, its controls read from outside by
dialogstate.exe, its settings read back from the registry."""

import subprocess

import pytest

import harness
from harness import FOLDER_KEY, SAVER_TITLE, SECTION_SUBKEY, SHOTS_DIR, wait_for

START_TIMEOUT = 30
EXIT_TIMEOUT = 10
# How long a key's effect may take to show in the dialog's controls.
REACT_TIMEOUT = 5

# The controls in creation order, which is also the order of the tab stops.
NAMES = ("GOption", "LWidth", "TBWidth", "LWidthInspect", "LFPS", "TBFPS", "LFPSInspect", "CFullScreen",
         "CShowFPS", "CResample", "CStopSampleMode", "BOk", "BCancel")
TRACK_BAR = "msctls_trackbar32"
# Class and place in the client area at 96 dpi (left, top, width, height;
# the group box's controls moved by its place, 8, 8). The caption labels size
# themselves to their caption: no width. The captions are the language's
# (harness.TEXTS).
LAYOUT = {
    "GOption": ("Button", (8, 8, 249, 209)),
    "LWidth": ("Static", (16, 40, None, 12)),
    "TBWidth": (TRACK_BAR, (88, 32, 161, 21)),
    "LWidthInspect": ("Static", (96, 56, 145, 12)),
    "LFPS": ("Static", (16, 88, None, 12)),
    "TBFPS": (TRACK_BAR, (88, 80, 161, 21)),
    "LFPSInspect": ("Static", (96, 104, 145, 12)),
    "CFullScreen": ("Button", (16, 128, 233, 17)),
    "CShowFPS": ("Button", (16, 148, 233, 17)),
    "CResample": ("Button", (16, 168, 233, 17)),
    "CStopSampleMode": ("Button", (16, 188, 233, 17)),
    "BOk": ("Button", (102, 224, 75, 25)),
    "BCancel": ("Button", (182, 224, 75, 25)),
}
CHECK_BOXES = ("CFullScreen", "CShowFPS", "CResample", "CStopSampleMode")
# Labels and check boxes are at least as high as the font's line.
HOLD_TEXT = ("LWidth", "LWidthInspect", "LFPS", "LFPSInspect") + CHECK_BOXES

BS_TYPEMASK = 0xF
BS_DEFPUSHBUTTON = 0x1
BS_AUTOCHECKBOX = 0x3
BS_GROUPBOX = 0x7
SS_CENTER = 0x1
WS_TABSTOP = 0x10000
TBS_AUTOTICKS, TBS_VERT, TBS_TOP, TBS_FIXEDLENGTH = 0x1, 0x2, 0x4, 0x40

DEFAULTS = {"FPS": "35", "FullScreen": "1", "Resample": "1", "ShowFPS": "0", "StopSampleMode": "0", "Width": "400"}

class Dialog:
    """One started dialog: its process and its controls by name."""

    def __init__(self, rig, *args):
        self.rig = rig
        self.proc = rig.start_saver(*args)
        self.state = None

    def read(self):
        self.state = harness.dialog_state(self.rig.session, self.rig.program("dialogstate.exe"),
                                          self.rig.texts["options_title"])
        return self.state

    def control(self, name):
        controls = self.state["controls"]
        assert len(controls) == len(NAMES), f"{len(controls)} controls: {controls}"
        return controls[NAMES.index(name)]

    def focused(self):
        focus = self.state["focus"]
        return next((name for name, c in zip(NAMES, self.state["controls"]) if c["id"] == focus), None)

    def wait_until(self, predicate, what, timeout=REACT_TIMEOUT):
        """Reads the dialog until predicate(self) holds."""
        def check():
            if not self.proc.alive():
                raise AssertionError(f"the program ended with exit code {self.proc.returncode}")
            return self.read() is not None and predicate(self)
        try:
            wait_for(check, timeout, interval=0.1, what=what)
        except TimeoutError as error:
            raise AssertionError(f"{error}; the dialog last showed {self.state}") from None

    def wait_ready(self):
        """Up, active and with the focus on TBWidth, as it opens."""
        self.wait_until(lambda d: d.state["active"] and d.focused() == "TBWidth", "the dialog to open", START_TIMEOUT)

    def keys(self, *keys):
        self.rig.screen.key(*keys)

    def shows(self, **expected):
        """True when every named control shows what is given: a text for the
        labels, a position for the bars, 0/1 for the check boxes, and
        focus=NAME for the focused control."""
        for name, want in expected.items():
            if name == "focus":
                got = self.focused()
            else:
                c = self.control(name)
                got = c["pos"] if c["class"] == TRACK_BAR else c["checked"] if name in CHECK_BOXES else c["text"]
            if got != want:
                return False
        return True

    def expect(self, keys, **expected):
        self.keys(*keys)
        self.wait_until(lambda d: d.shows(**expected), f"{expected} after {keys}")

    def ends(self):
        assert self.proc.wait(EXIT_TIMEOUT) == 0


def stored(rig):
    values = rig.session.reg_values()
    assert all(kind == "REG_SZ" for kind, _ in values.values()), values
    return {name: data for name, (_, data) in values.items()}


def scaled(value, dpi):
    """What MulDiv(value, dpi, 96) gives for a positive value."""
    return (value * dpi + 48) // 96


def inside(rect, outer):
    l, t, r, b = rect
    ol, ot, o_r, ob = outer
    return ol <= l < r <= o_r and ot <= t < b <= ob


def check_layout(dialog, dpi=96):
    """The controls' kinds, captions and settings. In Japanese the places and
    sizes as the form has them at 96 dpi, scaled to dpi; the longer English
    captions make room for themselves, so there every control lies inside
    the form, those of the group inside the group, in the same order."""
    state = dialog.state
    captions = dialog.rig.texts["captions"]
    japanese = dialog.rig.language == "ja"
    client = state["client"]
    if japanese:
        assert client == [0, 0, scaled(265, dpi), scaled(254, dpi)]
    else:
        assert client[2] >= scaled(265, dpi) and client[3] == scaled(254, dpi), client
    group = dialog.control("GOption")["rect"]
    for name, (cls, (left, top, width, height)) in LAYOUT.items():
        c = dialog.control(name)
        assert c["class"].lower() == cls.lower(), name
        if name in captions:
            assert c["text"] == captions[name], name
        l, t, r, b = c["rect"]
        assert inside(c["rect"], client), f"{name} at {c['rect']} outside the form {client}"
        if name not in ("GOption", "BOk", "BCancel"):
            assert inside(c["rect"], group), f"{name} at {c['rect']} outside the group {group}"
        if name in HOLD_TEXT:
            assert b - t >= scaled(height, dpi), f"{name} at {c['rect']}"
        if not japanese:
            assert t == scaled(top, dpi), f"{name} at {c['rect']}"
            continue
        assert (l, t) == (scaled(left, dpi), scaled(top, dpi)), f"{name} at {c['rect']}"
        if name not in HOLD_TEXT:
            assert b - t == scaled(height, dpi), f"{name} at {c['rect']}"
        if width is not None:
            assert r - l == scaled(width, dpi), f"{name} at {c['rect']}"
    # The self-sizing labels stay clear of their bars.
    for label, bar in (("LWidth", "TBWidth"), ("LFPS", "TBFPS")):
        l, _, r, _ = dialog.control(label)["rect"]
        assert l < r <= dialog.control(bar)["rect"][0], label
    assert dialog.control("BOk")["rect"][2] <= dialog.control("BCancel")["rect"][0]

    for name in ("TBWidth", "TBFPS"):
        c = dialog.control(name)
        assert (c["min"], c["max"], c["line"], c["page"], c["tics"]) == (0, 6, 1, 1, 7), c
        assert c["thumb"] == scaled(12, dpi), c
        style = c["style"]
        assert style & (TBS_AUTOTICKS | TBS_FIXEDLENGTH | WS_TABSTOP) == TBS_AUTOTICKS | TBS_FIXEDLENGTH | WS_TABSTOP
        assert style & (TBS_VERT | TBS_TOP) == 0, "a horizontal bar with its ticks below"
    for name in ("LWidthInspect", "LFPSInspect"):
        assert dialog.control(name)["style"] & 0x3 == SS_CENTER
    assert dialog.control("GOption")["style"] & BS_TYPEMASK == BS_GROUPBOX
    for name in CHECK_BOXES:
        assert dialog.control(name)["style"] & (BS_TYPEMASK | WS_TABSTOP) == BS_AUTOCHECKBOX | WS_TABSTOP
    assert dialog.control("BOk")["id"] == 1 and dialog.control("BCancel")["id"] == 2
    assert dialog.control("BOk")["style"] & BS_TYPEMASK == BS_DEFPUSHBUTTON


def keep_screenshot(rig, dialog, name="options"):
    """The screen as build/e2e-shots/NAME-ARCH.png, the dialog alone as
    build/e2e-shots/NAME.png (NAME-LANGUAGE.png but in Japanese); the dialog
    must not be a black hole."""
    shot = rig.screen.screenshot(rig.shot_name(name))
    left, top, right, bottom = dialog.state["window"]
    crop = SHOTS_DIR / (f"{name}.png" if rig.language == "ja" else f"{name}-{rig.language}.png")
    subprocess.run(["convert", str(shot.path), "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                    "+repage", f"png24:{crop}"], check=True, timeout=60)
    colours = shot.colours(left, top, right - left, bottom - top)
    assert len(colours) > 8, f"the dialog shows {len(colours)} colours, see {shot.path}"


# ---------------------------------------------------------------- showing and storing

@pytest.mark.parametrize("arch, language", harness.language_cases())
def test_defaults_shown_laid_out_and_stored(rig):
    rig.use(24)
    dialog = Dialog(rig, "/c")
    dialog.wait_ready()
    check_layout(dialog)
    assert dialog.shows(TBWidth=3, LWidthInspect="400x300", TBFPS=3, LFPSInspect="35 FPS", CFullScreen=1,
                        CShowFPS=0, CResample=1, CStopSampleMode=0)
    keep_screenshot(rig, dialog)
    # Nothing is stored while the dialog is open; OK stores all six values.
    assert rig.session.reg_values() == {}
    dialog.keys("Return")
    dialog.ends()
    assert stored(rig) == DEFAULTS


# Japanese at 144 dpi on every build; English, for the screenshot, at 192.
@pytest.mark.parametrize("arch, language, dpi",
                         [(arch, language, 144 if language == "ja" else 192)
                          for arch, language in harness.language_cases()])
def test_layout_scales_with_the_dpi(rig, dpi):
    rig.use(24)
    desktop = r"HKCU\Control Panel\Desktop"
    code, before = rig.session.reg("query", desktop, "/v", "LogPixels", check=False)
    assert code != 0, f"the prefix has its own LogPixels already: {before}"
    rig.session.reg("add", desktop, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    try:
        dialog = Dialog(rig, "/c")
        dialog.wait_ready()
        check_layout(dialog, dpi)
        keep_screenshot(rig, dialog, f"options-{dpi}dpi")
        dialog.keys("Escape")
        dialog.ends()
    finally:
        rig.session.reg("delete", desktop, "/v", "LogPixels", "/f", check=False)


@pytest.mark.parametrize("arch, language", harness.language_cases())
def test_keys_edit_the_settings(rig):
    rig.use(24)
    dialog = Dialog(rig, "/c")
    dialog.wait_ready()
    steps = [
        (["Right"], dict(TBWidth=4, LWidthInspect="480x360", focus="TBWidth")),
        (["alt+s"], dict(focus="TBFPS")),
        (["End"], dict(TBFPS=6, LFPSInspect="50 FPS")),
        (["Prior"], dict(TBFPS=5, LFPSInspect="45 FPS")),
        (["alt+w"], dict(focus="TBWidth")),
        (["Home"], dict(TBWidth=0, LWidthInspect="160x120")),
        (["Next"], dict(TBWidth=1, LWidthInspect="240x180")),
        (["Down"], dict(TBWidth=2, LWidthInspect="320x240")),
        (["alt+p"], dict(CShowFPS=1)),
        (["alt+f"], dict(CFullScreen=0)),
        (["alt+t"], dict(CStopSampleMode=1)),
        (["alt+t"], dict(CStopSampleMode=0)),
    ]
    for keys, expected in steps:
        dialog.expect(keys, **expected)
    assert dialog.shows(LFPSInspect="45 FPS", CFullScreen=0, CShowFPS=1, CResample=1, CStopSampleMode=0)
    # Enter on a check box presses OK.
    dialog.keys("Return")
    dialog.ends()
    assert stored(rig) == dict(DEFAULTS, Width="320", FPS="45", FullScreen="0", ShowFPS="1")


def test_stored_values_arrive_limited_and_go_back_stepped(rig):
    rig.use(24)
    rig.session.reg_set("Width", "1000")
    rig.session.reg_set("FPS", "37")
    rig.session.reg_set("Resample", "0")
    dialog = Dialog(rig, "/c")
    dialog.wait_ready()
    assert dialog.shows(TBWidth=6, LWidthInspect="640x480", TBFPS=3, LFPSInspect="35 FPS", CResample=0)
    dialog.keys("Return")
    dialog.ends()
    assert stored(rig) == dict(DEFAULTS, Width="640", FPS="35", Resample="0")


# ---------------------------------------------------------------- leaving without storing

def click_close_box(dialog):
    x, y = dialog.state["closeBox"]
    dialog.rig.screen.run_tool("xdotool", "mousemove", str(x), str(y), "click", "1")


def tab_to_cancel_and_press_enter(dialog):
    dialog.expect(["alt+w"], focus="TBWidth")
    for name in ("TBFPS", "CFullScreen", "CShowFPS", "CResample", "CStopSampleMode", "BOk", "BCancel"):
        dialog.expect(["Tab"], focus=name)
    # The focused push button is the default one, so Enter presses Cancel.
    assert dialog.control("BCancel")["style"] & BS_TYPEMASK == BS_DEFPUSHBUTTON
    assert dialog.control("BOk")["style"] & BS_TYPEMASK != BS_DEFPUSHBUTTON
    dialog.keys("Return")


LEAVE_WAYS = {
    "escape": lambda dialog: dialog.keys("Escape"),
    "alt+f4": lambda dialog: dialog.keys("alt+F4"),
    "close box": click_close_box,
    "enter on cancel": tab_to_cancel_and_press_enter,
}


@pytest.mark.parametrize("way", LEAVE_WAYS)
def test_leaving_without_ok_stores_nothing(rig, way):
    rig.use(24)
    # Texts that load fine but would be written back differently.
    rig.session.reg_set("FPS", " 40")
    rig.session.reg_set("Resample", "2")
    rig.session.reg_set("Width", "480")
    before = harness.reg_export(rig.session)
    dialog = Dialog(rig, "/c")
    dialog.wait_ready()
    assert dialog.shows(TBWidth=4, TBFPS=4, LFPSInspect="40 FPS", CResample=1)
    dialog.expect(["Right", "alt+p"], TBWidth=5, CShowFPS=1)
    LEAVE_WAYS[way](dialog)
    dialog.ends()
    assert harness.reg_export(rig.session) == before


# ---------------------------------------------------------------- failures

def wait_error_box(rig, dialog):
    text = wait_for(lambda: rig.box_text(SAVER_TITLE), START_TIMEOUT, interval=0.2, what="the error box")
    assert dialog.proc.alive()
    return text


@pytest.mark.parametrize("arch, language", harness.language_cases())
def test_wrong_value_type_shows_the_error_then_the_dialog_as_built(rig):
    rig.use(24)
    rig.session.reg_set("Width", "640")
    rig.set_value("FPS", "REG_DWORD", "dword:40")
    dialog = Dialog(rig, "/c")
    assert wait_error_box(rig, dialog) == rig.texts["type_error"].format("FPS") + "."
    assert dialog.read() is None, "the dialog shows only once the error box is closed"
    dialog.keys("Return")
    dialog.wait_ready()
    assert dialog.shows(TBWidth=3, LWidthInspect="", TBFPS=3, LFPSInspect="", CFullScreen=0, CShowFPS=0,
                        CResample=0, CStopSampleMode=0)
    dialog.expect(["Right"], TBWidth=4, LWidthInspect="480x360", LFPSInspect="")
    dialog.keys("Return")
    dialog.ends()
    assert stored(rig) == {"FPS": "35", "FullScreen": "0", "Resample": "0", "ShowFPS": "0",
                           "StopSampleMode": "0", "Width": "480"}


@pytest.mark.parametrize("arch, language", harness.language_cases())
def test_failed_store_keeps_the_dialog_open_for_another_try(rig):
    rig.use(24)
    rig.session.reg("delete", FOLDER_KEY, "/f", check=False)
    code, _ = rig.session.run(rig.program("volatilekey.exe"), SECTION_SUBKEY.rsplit("\\", 1)[0])
    assert code == 0
    try:
        dialog = Dialog(rig, "/c")
        dialog.wait_ready()
        dialog.expect(["Right", "alt+p"], TBWidth=4, CShowFPS=1)
        dialog.keys("Return")
        assert wait_error_box(rig, dialog) == rig.texts["key_create_error"].format("ROLLIMAR Saver") + "."
        dialog.keys("Return")
        dialog.wait_until(lambda d: d.state["active"] and d.shows(TBWidth=4, LWidthInspect="480x360", CShowFPS=1),
                          "the dialog back with its values")
        # Once the section can be made, OK stores.
        rig.session.reg("delete", FOLDER_KEY, "/f")
        dialog.keys("Return")
        dialog.ends()
        assert stored(rig) == dict(DEFAULTS, Width="480", ShowFPS="1")
    finally:
        rig.session.reg("delete", FOLDER_KEY, "/f", check=False)


# ---------------------------------------------------------------- dispatch

@pytest.mark.parametrize("args", [["/c"], ["/c:1234"], ["/c", "1234"], [], ["/x"], ["-C"]], ids=repr)
def test_every_other_switch_opens_the_dialog(rig, args):
    rig.use(24)
    dialog = Dialog(rig, *args)
    dialog.wait_ready()
    dialog.keys("Escape")
    dialog.ends()
    assert rig.session.reg_values() == {}


def test_second_instance_ends_while_the_dialog_is_open(rig):
    rig.use(24)
    dialog = Dialog(rig, "/c")
    dialog.wait_ready()
    second = rig.start_saver("/c")
    assert second.wait(EXIT_TIMEOUT) == 0
    tops = [row for row in rig.probe(harness.OPTIONS_TITLE) if row["kind"] == "top"]
    assert [row["pid"] for row in tops] == [dialog.state["pid"]]
    dialog.keys("Escape")
    dialog.ends()
