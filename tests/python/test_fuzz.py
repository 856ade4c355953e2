# Random Python values, of every type and of sizes that fit or do not, handed to every
# routine, as keywords of a call and as settings of a bench: whatever they are, the module
# raises only its own errors (or returns).
import random

import numpy as np
import pytest

import mxr

SEED = 24


def random_value(rng):
    choice = rng.randrange(14)
    if choice == 0:
        return rng.randint(-2**70, 2**70)
    if choice == 1:
        return rng.randint(-300, 300)
    if choice == 2:
        return rng.uniform(-1e40, 1e40)
    if choice == 3:
        return rng.choice([float("nan"), float("inf"), -0.0, 1e-45])
    if choice == 4:
        return "".join(chr(rng.randrange(1, 0x11000)) for _ in range(rng.randrange(0, 300)))
    if choice == 5:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(0, 400)))
    if choice == 6:
        return mxr.Counted(bytes(rng.randrange(256) for _ in range(rng.randrange(0, 300))))
    if choice == 7:
        return [rng.randint(-2**65, 2**65) for _ in range(rng.randrange(0, 20))]
    if choice == 8:
        return [random_value(rng) for _ in range(rng.randrange(0, 3))]
    if choice == 9:
        return rng.choice([None, True, {}, object(), (1, 2), bytearray(5), 3j])
    if choice == 10:
        return "\udc80\ud800"  # surrogates
    if choice == 11:
        return bytes(rng.randrange(60000, 70000))
    if choice == 12:  # numpy's numbers and arrays, which stand for Python's
        return rng.choice([np.int64(rng.randint(-2**63, 2**63 - 1)), np.uint64(rng.randint(0, 2**64 - 1)),
                           np.float32(rng.uniform(-1e6, 1e6)), np.bool_(True), np.int8(rng.randint(-128, 127)),
                           np.array([rng.randint(-9, 9) for _ in range(rng.randrange(0, 9))])])
    return rng.randint(0, 64)


def fitting_value(rng, kind):
    if kind == "float":
        return rng.choice([rng.uniform(-1e6, 1e6), float(rng.randint(-9, 9))])
    if kind == "bytes":
        n = rng.choice([0, 1, 3, 8, 40, 255])
        return rng.choice([bytes(rng.randrange(256) for _ in range(n)), "x" * n,
                           mxr.Counted(bytes(rng.randrange(256) for _ in range(n)))])
    value = rng.choice([rng.randint(-5, 70), rng.randint(-2**63, 2**64 - 1)])
    return value if rng.random() < 0.8 else [value] * rng.randint(1, 9)


def test_random_values_raise_only_the_modules_errors():
    rng = random.Random(SEED)
    bench = mxr.Bench(limit=200_000)
    routines = sorted(bench.package.routines)
    outcomes = {"returned": 0, "ArgumentError": 0, "Fault": 0}
    for _ in range(1500):
        routine = rng.choice(routines)
        count = len(bench.package.routines[routine]) + rng.choice([0, 0, 0, 0, -1, 1])
        kinds = [kind for _, kind in bench.package.routines[routine]] + ["int"]
        values = [fitting_value(rng, kinds[i % len(kinds)]) if rng.random() < 0.85 else random_value(rng)
                  for i in range(max(count, 0))]
        keywords = {}
        if rng.random() < 0.1:
            keywords[rng.choice(["log", "timing", "limit", ""])] = rng.choice([True, False, "slow", random_value(rng)])
        try:
            bench.call(routine, *values, **keywords)
            outcomes["returned"] += 1
        except mxr.Fault as e:
            assert isinstance(e.kind, mxr.FaultKind) and e.what and e.record.result is None
            outcomes["Fault"] += 1
        except mxr.ArgumentError as e:
            assert str(e)
            outcomes["ArgumentError"] += 1
    # every kind of outcome came up, so the values reached past the checks too
    assert all(outcomes.values()), outcomes


# Each setting of a bench with a value it takes.
SETTINGS = {"package": None, "pins": 44, "engine": "emulated", "sysclk_mhz": 8.5, "pbdiv": 2, "limit": 1000,
            "seed": 3, "options": {"LCD_CD": 17}, "resolution": (320, 240), "background": 0x123456,
            "timing": "typical,ram_wait=1", "trace": False, "nosuch": None}


def random_setting(rng, fitting):
    if rng.random() < 0.6:
        return fitting
    return rng.choice([random_value(rng), {"LCD_CD": random_value(rng)}, (random_value(rng), random_value(rng))])


def test_random_bench_and_device_settings_raise_only_the_modules_errors():
    rng = random.Random(SEED)
    outcomes = {"made": 0, "ArgumentError": 0}
    for _ in range(400):
        names = rng.sample(sorted(SETTINGS), rng.randrange(1, 4))
        settings = {name: random_setting(rng, SETTINGS[name]) for name in names if name != "nosuch" or rng.random() < 0.2}
        device = {"pin": random_setting(rng, "RB5"), "count": random_setting(rng, 2)}
        try:
            bench = mxr.Bench(**settings)
            bench.attach("leds", **device)
            outcomes["made"] += 1
        except mxr.ArgumentError as e:
            named = list(settings) + list(device) + ["leds"]
            assert e.parameter in named or e.parameter.startswith("options"), (e.parameter, settings, device)
            outcomes["ArgumentError"] += 1
        except mxr.PackageError:  # a random text as the package's folder
            assert "package" in settings
    assert all(outcomes.values()), outcomes
