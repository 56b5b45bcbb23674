# The two set-up commands: `make demo` converts the bundled example songs, `make test` builds and runs the suite.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
INSTALL_BUILD_DIR ?= build-release
INSTALL_TARGETS := QMRConverter QMRTool
DEMO_SONGS := examples/demo.mod examples/demo.sng

FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_TIME ?= 60
FUZZ_TARGETS ?=
FUZZ_SEED ?= 0

.PHONY: demo test bench deps build install fuzz fuzz-coverage

# Each example is converted into the build directory (examples/demo.mod to build/demo_mod.qmr); a failed conversion fails the target.
# The converted module is then written as a SID file, rendered as 20 seconds of WAV and drawn as a piano roll.
demo: build
	@for song in $(DEMO_SONGS); do \
	  out="$(BUILD_DIR)/$$(basename "$$song" | tr . _).qmr"; \
	  echo "== $$song -> $$out"; \
	  ./$(BUILD_DIR)/QMRConverter "$$song" "$$out" || exit 1; \
	done
	./$(BUILD_DIR)/QMRTool sid --title "QMR demo" $(BUILD_DIR)/demo_mod.qmr $(BUILD_DIR)/demo_mod.sid
	./$(BUILD_DIR)/QMRTool wav --seconds 20 $(BUILD_DIR)/demo_mod.qmr $(BUILD_DIR)/demo_mod.wav
	./$(BUILD_DIR)/QMRTool roll $(BUILD_DIR)/demo_mod.qmr $(BUILD_DIR)/demo_mod.png

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Not part of `make test`: times conversions side by side with GoatTracker 2's mod2sng and with cp
# (benchmarks/compare_speed.py; sources of your own with BENCH_SOURCES="a.mod b.sng"), then prints
# the figures of the Google Benchmark suite.
bench: build
	python3 benchmarks/compare_speed.py --build-dir $(BUILD_DIR) $(BENCH_SOURCES)
	./$(BUILD_DIR)/benchmarks/qmr_benchmarks

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds the tools alone (no tests, no package installer) in a build directory of its own and
# installs them through CMake's install rules: the tools, stripped, into $(PREFIX)/bin, the
# driver into $(PREFIX)/share/qmrconverter/drivers and the man pages into $(PREFIX)/share/man/man1.
install:
	cmake -S . -B $(INSTALL_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(INSTALL_BUILD_DIR) -j $(JOBS) --target $(INSTALL_TARGETS)
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD_DIR) --prefix "$(PREFIX)"

# Builds the fuzz targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs each for FUZZ_TIME seconds (FUZZ_TARGETS names some of them; all by default; FUZZ_SEED
# fixes the fuzzer's random seed).
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQMR_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_targets QMRConverter
	FUZZ_SEED=$(FUZZ_SEED) bash scripts/run_fuzz.sh $(FUZZ_BUILD_DIR) $(FUZZ_TIME) $(FUZZ_TARGETS)

# The source lines that the corpora of `make fuzz` reach, per target (a coverage build beside it).
fuzz-coverage: deps
	bash scripts/fuzz_coverage.sh $(FUZZ_BUILD_DIR) $(FUZZ_TARGETS)
