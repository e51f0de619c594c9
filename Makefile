# make run    installs what is missing, builds, and starts the editor
#             (in its songs folder; ARGS='...' passes arguments)
# make test   installs what is missing, builds, and runs every test: the
#             plain build, the whole suite again under AddressSanitizer and
#             UndefinedBehaviorSanitizer, and the thread tests under
#             ThreadSanitizer
# make fuzz   builds the fuzz targets with clang and runs each for
#             FUZZ_RUNS executions (not part of make test)
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_RUNS ?= 1000000

# make web    builds the editor's web page (Emscripten): the site, only what
#             a static host serves, in build-web/site/
WEB_BUILD ?= build-web
# Debian's emcc runs its JavaScript optimizer with node, which must find
# Debian's acorn. Worked out when used: on a fresh machine node-acorn
# is installed by the deps step of this very run.
WEB_NODE_PATH = $(shell dirname "$$(dpkg -L node-acorn 2>/dev/null | grep '/acorn$$' | head -n 1)" 2>/dev/null)

.PHONY: all deps build build-asan build-tsan run test test-plain test-asan test-tsan test-web fuzz install deb clean web

all: build

deps:
	scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRI_SANITIZE=address,undefined
	cmake --build $(BUILD)-asan -j $(JOBS)

build-tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRI_SANITIZE=thread
	cmake --build $(BUILD)-tsan -j $(JOBS) --target tavri_thread_tests

run: build
	scripts/run-editor.sh $(BUILD) $(ARGS)

test: test-plain test-asan test-tsan test-web

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)

test-tsan: build-tsan
	ctest --test-dir $(BUILD)-tsan --output-on-failure -j $(JOBS) -L threads

web: build
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DTAVRI_PROGRAM_TEXTS_TOOL=$(abspath $(BUILD))/tools/programtexts/tavri-program-texts \
	  -DTAVRI_RESAMPLER_DESIGN_TOOL=$(abspath $(BUILD))/machine/tavri-resampler-design \
	  -DTAVRI_FONT_CACHE_TOOL=$(abspath $(BUILD))/host/tavri-font-cache \
	  -DTAVRI_ICON_TOOL=$(abspath $(BUILD))/tools/tavri-icon \
	  -DTAVRI_EDITOR_TOOL=$(abspath $(BUILD))/host/tavri
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_BUILD) -j $(JOBS) --target tavri-site

# The page in headless chromium against the native headless runner.
test-web: web
	host/web/test/run.sh $(BUILD) $(WEB_BUILD)

fuzz:
	scripts/install-deps.sh fuzz
	scripts/fuzz.sh $(BUILD)-fuzz $(FUZZ_RUNS)

# make install PREFIX=DIR  the programs, their data, the menu entry, the
#             song file type, icons, AppStream file, man pages and docs
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# make deb    a Debian package of the installed tree (build/tavri_VERSION_ARCH.deb),
#             checked with lintian; the test deb_package of make test builds one too
deb: build
	cd $(BUILD) && cpack --config CPackConfig.cmake
	lintian --fail-on error $(BUILD)/tavri_*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz $(WEB_BUILD)
