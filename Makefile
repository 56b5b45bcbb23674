# The two set-up commands: `make demo` converts the bundled example song, `make test` builds and runs the suite.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: demo test deps build install

demo: build
	./$(BUILD_DIR)/QMRConverter examples/demo.mod
	./$(BUILD_DIR)/QMRConverter examples/demo.sng

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

install: build
	install -D -m 755 $(BUILD_DIR)/QMRConverter $(DESTDIR)$(PREFIX)/bin/QMRConverter
	install -D -m 644 drivers/qmrdriver11_00.prg $(DESTDIR)$(PREFIX)/share/qmrconverter/drivers/qmrdriver11_00.prg
