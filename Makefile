# make       builds the firmware image and the package, the bench and the CLI, draws
#            out/gallery.png and ends by listing the package.
# make test  builds everything and runs every test.
# make report builds everything and prints the cost reports: the graphics, data,
#            display and protocol routines' per-unit figures and timings, then each
#            routine's size and representative call.
# Both first install what the build needs (scripts/setup).

PRESET ?= default
BUILD := $(if $(filter asan,$(PRESET)),build-asan,build)

.PHONY: all setup configure build test report clean

all: build
	@mkdir -p out
	$(BUILD)/tools/gallery/mxr-gallery out/gallery.png
	$(BUILD)/tools/mxr/mxr list

setup:
	@scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET)

report: build
	@$(BUILD)/tests/graphics_costs
	@$(BUILD)/tests/data_costs
	@$(BUILD)/tests/display_costs
	@$(BUILD)/tests/protocols_timing
	@$(BUILD)/tools/mxr/mxr cost

clean:
	rm -rf $(BUILD) build-asan out
