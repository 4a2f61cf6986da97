# The two set-up commands: `make run` plays the show, `make test` runs the
# tests. Both install the Debian packages they are missing and build in
# Release first: `make run` only what building and playing need, and only
# the two programs and the data; `make test` adds the development packages
# and builds everything else (tests, benchmarks). `make install`, `make
# uninstall` and `make deb` install the program or package it for Debian.
# The build trees are CMake's presets (CMakePresets.json): release in build/,
# the others (asan, tsan, fuzz) in build-NAME/. CMAKE_FLAGS adds to a preset.
PRESET ?= release
BUILD ?= $(if $(filter release,$(PRESET)),build,build-$(PRESET))
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
WEB_BUILD ?= build-web
WEB_PORT ?= 8000

.PHONY: all deps deps-dev deps-web configure build run test install uninstall deb web web-serve clean

all: build

deps:
	@./.ci/install-deps .ci/packages-run

deps-dev: deps
	@./.ci/install-deps .ci/packages

configure:
	@./.ci/sdl2-headers $(BUILD)
	@cmake --preset $(PRESET) -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: deps-dev configure
	@cmake --build $(BUILD) -j $(JOBS)

run: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target korvane kvtool data
	cd $(BUILD)/data && ../korvane

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The installed programs find their data from their own folder, so one build
# installs under any PREFIX (and DESTDIR); the manifest of the last install
# is what `make uninstall` removes.
install: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target install_files
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The uninstall removes the files where the last install wrote them; a
# DESTDIR or PREFIX given here must be the one that install had.
uninstall:
	$(if $(filter undefined,$(origin DESTDIR)),,KV_UNINSTALL_DESTDIR="$(abspath $(DESTDIR))") \
	$(if $(filter undefined default file,$(origin PREFIX)),,KV_UNINSTALL_PREFIX="$(PREFIX)") \
	cmake --build $(BUILD) --target uninstall

# korvane_VERSION_ARCH.deb in this folder, checked by lintian.
deb: deps configure
	@./.ci/install-deps .ci/packages-deb
	@cmake --build $(BUILD) -j $(JOBS) --target install_files
	rm -rf $(BUILD)/package korvane_*.deb
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/package
	cp $(BUILD)/package/korvane_*.deb .
	lintian --fail-on error korvane_*.deb

# The browser build: emscripten, chromium for its test, and a deb-src entry
# for the third-party sources it compiles.
deps-web: deps
	@./.ci/add-deb-src
	@./.ci/install-deps .ci/packages-web

# The show as a static site in $(WEB_BUILD)/site; web-serve shows it on
# 127.0.0.1:$(WEB_PORT), sending the precompressed copies make web wrote.
web: deps-web configure
	@web/build.sh $(BUILD) $(WEB_BUILD)

web-serve:
	@test -f $(WEB_BUILD)/site/index.html || { echo "no site in $(WEB_BUILD)/site: run make web first" >&2; exit 1; }
	@python3 web/serve.py $(WEB_BUILD)/site $(WEB_PORT)

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz $(WEB_BUILD)
