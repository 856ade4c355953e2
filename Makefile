# make       builds the firmware image and the package, the bench and the CLI, lists
#            the package and draws out/gallery.png.
# make test  builds everything and runs every test.
# Both first install what the build needs (scripts/setup).

PRESET ?= default
BUILD := build

.PHONY: all setup configure build test clean

all: build
	$(BUILD)/tools/mxr/mxr list
	@mkdir -p out
	$(BUILD)/tools/gallery/mxr-gallery out/gallery.png

setup:
	@scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET)

clean:
	rm -rf $(BUILD) build-asan out
