# An SPI display controller's panel after DisplayBitmap, against the pixels sent.
import numpy as np


def test_display_bitmap_paints_its_window_on_the_panel(bench):
    display = bench.attach("dcs-spi", cs="RB7", dc="RB8", width=32, height=32)
    # RGB565, high byte first: red, blue / green, white in a 2 x 2 window at (10, 20)
    pixels = bytes.fromhex("F800001F07E0FFFF")
    record = bench.call("DisplayBitmap", 17, 16, pixels, 10, 20, 2, 2)
    assert record.result == 0
    assert record.spi_sck_hz == 10e6   # the host's SPI1 at PBCLK / 4
    expected = np.zeros((32, 32, 3), dtype=np.uint8)
    expected[20, 10], expected[20, 11] = (255, 0, 0), (0, 0, 255)
    expected[21, 10], expected[21, 11] = (0, 255, 0), (255, 255, 255)
    assert (display.panel() == expected).all()
    assert (bench.panel() == expected).all()   # the bench shows the controller's panel
    commands = [text for layer, _, _, text in display.decoded() if layer == "commands"]
    assert commands == ["columns 10-11", "pages 20-21", "write 4 px"]
