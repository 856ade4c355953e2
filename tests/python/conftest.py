# The module is found on PYTHONPATH (build/python), the package through MXR_PACKAGE; ctest
# sets both (tests/CMakeLists.txt), and docs/python.md shows how to run these by hand.
import pytest

import mxr


@pytest.fixture
def bench():
    return mxr.Bench()


@pytest.fixture
def bench44():
    return mxr.Bench(pins=44)
