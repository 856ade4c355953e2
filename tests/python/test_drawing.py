# A filled triangle: one run per row handed to the host's fill routine, and the host's
# display showing the fill inside and the background outside.
import numpy as np

import mxr

FILL, OUTLINE = 0x00FF00, 0x0000FF


def test_a_triangle_is_one_run_per_row_between_its_edges(bench):
    record = bench.call("triangle", 10, 10, 60, 30, 30, 70, OUTLINE, FILL)
    assert record.result == 0
    runs = [args for _, name, args, _ in record.host_calls if name == "FillRectangle"]
    rows = [y1 for (x1, y1, x2, y2, colour) in runs]
    assert rows == list(range(10, 71))  # top vertex to bottom vertex, each row once
    for x1, y1, x2, y2, colour in runs:
        assert y1 == y2 and x1 <= x2 and colour == FILL
    # The outline follows the fill: three lines of the outline colour.
    lines = [args for _, name, args, _ in record.host_calls if name == "DrawLine"]
    assert len(lines) == 3 and all(args[5] == OUTLINE for args in lines)

    panel = bench.panel()
    assert panel.shape == (240, 320, 3)
    assert tuple(panel[35, 33]) == (0x00, 0xFF, 0x00)   # inside, near the centroid
    assert tuple(panel[65, 10]) == (0, 0, 0)            # outside, the black background
    assert tuple(panel[10, 10]) == (0x00, 0x00, 0xFF)   # a vertex, under the outline
    png = bench.panel_png()
    assert png.startswith(b"\x89PNG\r\n\x1a\n")


def test_the_timing_profile_charges_the_same_instructions_more_or_fewer_cycles():
    costs = {}
    for profile in ("fast", "typical", "slow"):
        bench = mxr.Bench(timing=profile)
        assert bench.timing.startswith("load_use=")
        record = bench.call("triangle", 10, 10, 60, 30, 30, 70, OUTLINE, FILL)
        costs[profile] = (record.instructions, record.cycles)
    assert costs["fast"][0] == costs["typical"][0] == costs["slow"][0]
    assert costs["fast"][1] <= costs["typical"][1] <= costs["slow"][1]
    assert costs["fast"][1] < costs["slow"][1]

    # A call of its own under another profile costs what a bench of that profile charges,
    # and the bench's profile holds for the next call.
    bench = mxr.Bench()
    record = bench.call("triangle", 10, 10, 60, 30, 30, 70, OUTLINE, FILL, timing="slow")
    assert (record.timing, record.instructions, record.cycles) == ("slow",) + costs["slow"]
    record = bench.call("triangle", 10, 10, 60, 30, 30, 70, OUTLINE, FILL)
    assert (record.timing, record.cycles) == ("fast", costs["fast"][1])
