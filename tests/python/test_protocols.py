# Device protocols as a test of firmware would check them: the colours an LED chain shows,
# an NEC frame from a remote, the bytes an SPI receiver took, and their timing diagram.
import pytest

import mxr


def test_pulses_light_the_chain_in_the_colours_given(bench):
    leds = bench.attach("leds", pin="RB5", count=3)
    sent = [0x00FF00, 0x800001, 0x0000FF]  # green first: red, green-ish, blue
    record = bench.call("Pulses", 3, 1, 5, sent, bytes(72))
    assert record.result == 72
    assert leds.latched == [sent]
    assert leds.colours == [[0xFF0000, 0x008001, 0x0000FF]]
    assert bench.devices[0] is not None and bench.devices[0].kind == "leds"
    colours = [text for layer, _, _, text in leds.decoded() if layer == "colours"]
    assert colours == ["#FF0000", "#008001", "#0000FF", "latch"]
    assert leds.picture().startswith(b"\x89PNG")


@pytest.mark.parametrize("address, command", [(4, 8), (0x00, 0x45), (0xA5, 0xFF)])
def test_an_nec_frame_gives_its_address_and_command(bench, address, command):
    bench.attach("nec", pin="RB5", address=address, command=command)
    record = bench.call("NECreceive", 1, 5)
    assert record.result == address * 256 + command
    assert record.device_lines[0].startswith("nec: sent %02X %02X %02X %02X" %
                                             (address, address ^ 0xFF, command, command ^ 0xFF))


def test_sspi_sends_a_counted_string_msb_first(bench):
    spi = bench.attach("spi:clk=RB6,data=RB5,mode=0")
    record = bench.call("sspi", 1, 1, 5, 1, 6, mxr.Counted(b"\x01\xa5"))
    assert record.result == 16
    assert spi.bytes == b"\x01\xa5"
    clock = bench.edges("RB6")
    assert len(clock) == 32 and clock[0][1] is True   # a pulse per bit, from idle low
    diagram = bench.timing_diagram(window=(0, None))
    assert diagram.startswith(b"\x89PNG")
