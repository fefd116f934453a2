"""The picture on every output is the headless renderer's frame at the
output's own pixels: 1:1, at scale 2, on two outputs of other sizes, on both
roads, windowed (the frame over black on the first output, the others
black), and on an output added while the program runs."""

import pytest

from conftest import ROOT
from pictures import STILL_AFTER, SEED, differing, enlarge, render, settled

DESKTOP = ROOT / "tools" / "render" / "sample" / "desktop.png"
BACKGROUND = [f"output * bg {DESKTOP} fill"]


def start_still(saver, compositor, *args, presenter="client", **env):
    return saver(compositor, "--verbose", "--seed", str(SEED), *args, ROLLIMAR_STILL_AFTER=str(STILL_AFTER),
                 ROLLIMAR_PRESENTER=presenter, **env)


def desktop_of(compositor, tmp_path, name="HEADLESS-1"):
    """The first output's desktop once swaybg has drawn it at the output's
    mode: the picture the program copies."""
    desktop = settled(compositor, name, tmp_path, None, path=tmp_path / "desktop.ppm")
    path = tmp_path / "desktop.png"
    compositor.save_png(name, path)
    return path, desktop


LAYOUTS = {
    "one output": [("640x480", 1, None)],
    "scale 2": [("1280x960", 2, None)],
    "two outputs": [("640x480", 1, "0 0"), ("800x600", 1, "640 0")],
    "two outputs, the second at scale 2": [("640x480", 1, "0 0"), ("1024x768", 2, "640 0")],
}


def lay_out(compositor, layout):
    names = ["HEADLESS-1"]
    for _ in layout[1:]:
        names.append(compositor.create_output())
    for name, (mode, scale, position) in zip(names, layout):
        compositor.output(name, "mode", mode, "scale", str(scale))
        if position:
            compositor.output(name, "position", *position.split())
    return names


@pytest.mark.parametrize("presenter", ["client", "server"])
@pytest.mark.parametrize("layout", list(LAYOUTS), ids=list(LAYOUTS))
def test_outputs_show_the_renderers_frame(sway, saver, tmp_path, layout, presenter):
    compositor = sway(BACKGROUND)
    names = lay_out(compositor, LAYOUTS[layout])
    desktop_path, desktop = desktop_of(compositor, tmp_path)
    run = start_still(saver, compositor, presenter=presenter)
    frame = render(desktop_path, tmp_path, "--frame-size")
    for name in names:
        shot = settled(compositor, name, tmp_path, desktop[2])
        assert differing(shot, enlarge(frame, shot[0], shot[1])) == 0, name
    code, said = run.end()
    assert code == 0, said
    if presenter == "server":
        assert "frames scaled by the compositor, as asked" in said, said
        assert "scaling to" in said and "equals ours" in said, said


def test_the_portable_pixel_paths_show_the_same_picture(sway, saver, tmp_path):
    """ROLLIMAR_DISABLE_AVX2=1 takes the portable texture, renderer and
    enlarging paths; the headless renderer beside it takes the fast ones."""
    compositor = sway(BACKGROUND, mode="800x600")
    desktop_path, desktop = desktop_of(compositor, tmp_path)
    start_still(saver, compositor, ROLLIMAR_DISABLE_AVX2="1")
    frame = render(desktop_path, tmp_path, "--frame-size")
    shot = settled(compositor, "HEADLESS-1", tmp_path, desktop[2])
    assert differing(shot, enlarge(frame, 800, 600)) == 0


def test_windowed_frame_drifts_on_the_first_output_over_black(sway, saver, tmp_path):
    compositor = sway(BACKGROUND)
    names = lay_out(compositor, LAYOUTS["two outputs"])
    desktop_path, desktop = desktop_of(compositor, tmp_path)
    start_still(saver, compositor, "--windowed", "--width", "160")
    expected = render(desktop_path, tmp_path, "--windowed", "--width", "160")
    assert differing(settled(compositor, names[0], tmp_path, desktop[2]), expected) == 0
    second = settled(compositor, names[1], tmp_path, b"")
    assert set(second[2]) == {0}


def test_an_output_added_while_running_shows_the_frame(sway, saver, tmp_path):
    compositor = sway(BACKGROUND)
    desktop_path, desktop = desktop_of(compositor, tmp_path)
    run = start_still(saver, compositor)
    frame = render(desktop_path, tmp_path, "--frame-size")
    settled(compositor, "HEADLESS-1", tmp_path, desktop[2])
    added = compositor.create_output()
    compositor.output(added, "mode", "800x600", "position", "640", "0")
    shot = settled(compositor, added, tmp_path, b"")
    assert differing(shot, enlarge(frame, 800, 600)) == 0
    assert run.running()


def test_auto_measures_both_roads_and_keeps_one(sway, saver, tmp_path):
    """The trial counts the compositor's CPU time with ours; on the software
    renderer the two roads cost about the same, so either may be kept."""
    compositor = sway(BACKGROUND, mode="1280x720")
    run = saver(compositor, "--verbose", "--max-fps", "50", "--frames", "300", ROLLIMAR_PRESENTER="auto")
    assert run.wait(30) == 0
    said = run.stderr()
    assert "; measuring both roads" in said, said
    assert "the compositor's scaling to 1280x720 equals ours" in said, said
    assert "the trial kept frames " in said, said
