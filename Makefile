# make       builds the firmware image and the package, the bench and the CLI, draws
#            out/gallery.png and ends by listing the package.
# make test  builds everything and runs every test.
# make report builds everything and prints the cost reports: the graphics, data,
#            display and protocol routines' per-unit figures and timings, then each
#            routine's size and representative call, and last the bench's speed beside
#            bare Unicorn on the same bytes, with the ratios.
# make fuzz   a campaign of FUZZ_CALLS hostile calls over the package's routines on the
#             emulated engine (mxr-fuzz), then each reader's libFuzzer target for
#             FUZZ_SECONDS seconds (make fuzz-readers alone runs only those).
# All first install what the build needs (scripts/setup).

SHELL := /bin/bash
PRESET ?= default
BUILD := $(if $(filter asan,$(PRESET)),build-asan,build)

FUZZ_CALLS ?= 100000
FUZZ_SECONDS ?= 60
READER_FUZZERS := value_syntax manifest package
LIBFUZZER := build-libfuzzer

.PHONY: all setup configure build test report fuzz fuzz-readers clean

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
	@$(BUILD)/tools/mxr/mxr list | awk '$$2 ~ /^[0-9]+$$/ { n++; b += $$2 } END { printf "all %d routines: %d bytes\n", n, b }'
	@$(BUILD)/tests/emulated/bench_speed

fuzz: build fuzz-readers
	$(BUILD)/tools/fuzz/mxr-fuzz --calls $(FUZZ_CALLS)

# Each target starts from its seed corpus (tests/fuzz/readers/corpus/NAME) and keeps what
# it finds in $(LIBFUZZER)/corpus/NAME; a crash stops make with the input saved beside it.
fuzz-readers: setup
	@cmake -S tests/fuzz/readers -B $(LIBFUZZER) -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build $(LIBFUZZER)
	@for f in $(READER_FUZZERS); do \
	  mkdir -p $(LIBFUZZER)/corpus/$$f && \
	  echo "fuzzing $$f for $(FUZZ_SECONDS) s" && \
	  $(LIBFUZZER)/$${f}_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(LIBFUZZER)/$$f- $(LIBFUZZER)/corpus/$$f tests/fuzz/readers/corpus/$$f \
	    2>&1 | grep -E "^(stat::number_of_executed_units|stat::new_units_added|==[0-9]+==ERROR|SUMMARY|Done)" ; \
	  test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

clean:
	rm -rf $(BUILD) build-asan $(LIBFUZZER) out
