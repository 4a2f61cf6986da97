# The two set-up commands: `make run` plays the show, `make test` runs the
# tests. Both install the Debian packages they are missing and build in
# Release first: `make run` only what building and playing need, and only
# the two programs and the data; `make test` adds the development packages
# and builds everything else (tests, benchmarks).
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps deps-dev configure build run test clean

all: build

deps:
	@./.ci/install-deps .ci/packages-run

deps-dev: deps
	@./.ci/install-deps .ci/packages

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: deps-dev configure
	@cmake --build $(BUILD) -j $(JOBS)

run: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target korvane kvtool data
	cd $(BUILD)/data && ../korvane

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
