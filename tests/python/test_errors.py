# Bad input raises the module's ArgumentError naming the parameter; a call that stops
# raises Fault with its details and the record so far.
import numpy as np
import pytest

import mxr


@pytest.mark.parametrize("routine, values, parameter, words", [
    ("powerof2", ("10",), "power", "expected an int, not str"),
    ("powerof2", (1.5,), "power", "expected an int, not float"),
    ("powerof2", (True,), "power", "expected an int, not bool"),
    ("powerof2", (np.bool_(True),), "power", "expected an int, not bool_"),
    ("combsort", (np.zeros((2, 2), dtype=int), 2), "a[0]", "expected an int, not ndarray"),
    ("floatconv", (np.bool_(False),), "a", "expected a float, not bool_"),
    ("floatconv", ("1.5",), "a", "expected a float, not str"),
    ("powerof2", (2**64,), "power", "does not fit a 64-bit host integer"),
    ("powerof2", (-2**63 - 1,), "power", "does not fit a 64-bit host integer"),
    ("combsort", ([3, "x"], 2), "a[1]", "expected an int"),
    ("combsort", ([], 0), "a", "at least one element"),
    ("floatconv", (1e39,), "a", "outside the single-precision range"),
    ("floatconv", (None,), "a", "expected a float, not NoneType"),
    ("sspi", (1, 1, 5, 1, 6, "x" * 256), "buff", "at most 255 bytes, not 256"),
    ("sspi", (1, 1, 5, 1, 6, 42), "buff", "expected str or mxr.Counted"),
    ("stringsort", (bytes(70000), 0, 0), "sarray", "at most 65536 bytes"),
])
def test_bad_values_name_their_parameter(bench, routine, values, parameter, words):
    with pytest.raises(mxr.ArgumentError) as e:
        bench.call(routine, *values)
    assert e.value.parameter == parameter
    assert words in str(e.value)


def test_bad_calls_and_settings_are_argument_errors(bench):
    with pytest.raises(mxr.ArgumentError, match="unknown routine 'nosuch'"):
        bench.call("nosuch")
    with pytest.raises(mxr.ArgumentError, match="powerof2 takes 1 values, 2 given"):
        bench.call("powerof2", 1, 2)
    with pytest.raises(mxr.ArgumentError, match="unknown"):
        bench.attach("leds", pin="RB5", colour=3)
    with pytest.raises(mxr.ArgumentError, match="no pin RC0"):
        bench.attach("word")           # port C is on the 44-pin chip only
    with pytest.raises(mxr.ArgumentError) as e:
        mxr.Bench(pins=40)
    assert e.value.parameter == "pins"
    with pytest.raises(mxr.ArgumentError):
        mxr.Bench(options={"LCD_CD": 300})
    with pytest.raises(mxr.PackageError):
        mxr.Bench(package="/nonexistent")
    with pytest.raises(mxr.ArgumentError, match="FILE.png or FILE.svg"):
        bench.timing_diagram("diagram.jpg")
    # the module's errors are one family
    assert issubclass(mxr.ArgumentError, mxr.Error) and issubclass(mxr.Fault, mxr.Error)


def test_a_buffer_too_small_stops_the_call_with_a_fault(bench):
    # rtcgetDS writes its 9-byte time text (length, hh:mm:ss) into an area of 2: the fence stops it.
    with pytest.raises(mxr.Fault) as e:
        bench.call("rtcgetDS", mxr.Counted(bytes.fromhex("45302301311224")), bytes(2), bytes(11))
    fault = e.value
    assert fault.kind is mxr.FaultKind.WRITE_OUTSIDE_FENCE
    assert fault.what == fault.kind.value == "write outside fence"
    assert fault.routine == "rtcgetDS"
    assert fault.address >= 0xA0000000 and fault.pc != 0
    assert fault.record.result is None and fault.record.instructions > 0
    # the bench goes on: the next call runs
    assert bench.call("powerof2", 3).result == 8


def test_an_endless_routine_stops_at_the_limit_as_a_hang():
    bench = mxr.Bench(limit=50)
    with pytest.raises(mxr.Fault) as e:
        bench.call("combsort", list(range(40, 0, -1)), 40)
    assert e.value.kind is mxr.FaultKind.HANG and e.value.what == "hang"
    assert e.value.record.instructions == 50


def test_numpy_numbers_stand_for_python_ones(bench):
    assert bench.call("powerof2", np.int64(10)).result == 1024
    assert bench.call("floatconv", np.float32(1.5)).result == bench.call("floatconv", 1.5).result
    record = bench.call("combsort", np.array([5, -2, 9, 0], dtype=np.int16), np.uint8(4))
    assert record.changed == {"a": [-2, 0, 5, 9]}   # an array comes back as a list


def test_changed_values_come_back_in_the_form_given(bench):
    record = bench.call("combsort", [5, -2, 9, 0], 4)
    assert record.changed == {"a": [-2, 0, 5, 9]}
    record = bench.call("stringsort", b"\x03cat\x03ant\x03bee", 3, 3)
    assert record.changed["sarray"] == b"\x03ant\x03bee\x03cat"


@pytest.mark.parametrize("settings, parameter", [
    ({"pins": "28"}, "pins"),
    ({"engine": 1}, "engine"),
    ({"engine": "fast"}, "engine"),
    ({"sysclk_mhz": "40"}, "sysclk_mhz"),
    ({"sysclk_mhz": 60}, "sysclk_mhz"),
    ({"pbdiv": 3}, "pbdiv"),
    ({"pbdiv": -1}, "pbdiv"),
    ({"limit": 0}, "limit"),
    ({"options": [1]}, "options"),
    ({"options": {"LCD_XX": 1}}, "options"),
    ({"resolution": 320}, "resolution"),
    ({"resolution": (0, 240)}, "resolution"),
    ({"background": 0x1000000}, "background"),
    ({"package": 5}, "package"),
    ({"timing": "medium"}, "timing"),
    ({"timing": "typical,ram_wait=9"}, "timing"),
    ({"trace": 1}, "trace"),
    ({"trace": None}, "trace"),
    ({"pinz": 28}, "pinz"),
    ({"options": {"\udc80": 1}}, "options"),
])
def test_bad_bench_settings_name_the_setting(settings, parameter):
    with pytest.raises(mxr.ArgumentError) as e:
        mxr.Bench(**settings)
    assert e.value.parameter == parameter


def camera():  # the camera takes port C, on the 44-pin chip
    return mxr.Bench(pins=44).attach("camera", width=8, height=2)


@pytest.mark.parametrize("use, parameter, words", [
    (lambda b: b.call("powerof2", 1, log=1), "log", "expected True or False, not int"),
    (lambda b: b.call("powerof2", 1, log="yes"), "log", "expected True or False, not str"),
    (lambda b: b.call("powerof2", 1, lg=True), "lg", "call() has no parameter 'lg'"),
    (lambda b: b.call("powerof2", 1, timing="medium"), "timing", "no timing profile medium"),
    (lambda b: b.call("powerof2", 1, timing=2), "timing", "expected a str, not int"),
    (lambda b: b.call(), "routine", "needs the routine's name"),
    (lambda b: b.call(b"powerof2", 1), "routine", "expected a str, not bytes"),
    (lambda b: b.call("\udc80"), "routine", "cannot be read as UTF-8"),
    (lambda b: b.attach(), "kind", "needs the device's kind"),
    (lambda b: b.attach("leds", pin="\udc80"), "pin", "cannot be read as UTF-8"),
    (lambda b: b.edges(5), "pin", "expected a str, not int"),
    (lambda b: b.edges(pins="RB5"), "pins", "edges() has no parameter 'pins'"),
    (lambda b: b.timing_diagram(width="wide"), "width", "expected an int"),
    (lambda b: b.timing_diagram(width=100), "width", "outside 400 to 20000"),
    (lambda b: b.timing_diagram(5), "path", "expected a str, not int"),
    (lambda b: b.timing_diagram(None, None, 1400, 0), None, "takes 3 positional values, 4 given"),
    (lambda b: b.timing_diagram(None, path="a.png"), "path", "got 'path' twice"),
    (lambda b: b.attach("leds", pin="RB5").picture(path=b"a.png"), "path", "expected a str, not bytes"),
    (lambda b: camera().frame_image("first"), "frame", "expected an int"),
    (lambda b: camera().frame_image(), "frame", "needs 'frame'"),
    (lambda b: camera().capture_picture("pixels"), "area", "expected bytes, not str"),
    (lambda b: b.package.code(3), "name", "expected a str, not int"),
    (lambda b: mxr.Package(dir=3), "dir", "expected a str, not int"),
    (lambda b: mxr.Counted("text"), "data", "expected bytes, not str"),
    (lambda b: mxr.Counted(), "data", "needs 'data'"),
    (lambda b: mxr.Record(), None, "comes from bench.call()"),
    (lambda b: mxr.LedChain(), None, "comes from bench.attach()"),
])
def test_bad_arguments_of_every_function_name_their_parameter(bench, use, parameter, words):
    with pytest.raises(mxr.ArgumentError) as e:
        use(bench)
    assert e.value.parameter == parameter
    assert words in str(e.value)
