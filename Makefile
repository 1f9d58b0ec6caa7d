# The two everyday commands: `make play` and `make test`.
# Both install what a fresh Debian 12 machine lacks (see scripts/ensure-deps.sh).

# The builds below run make again inside cmake; without this every one of those
# makes announces the folder it enters and leaves. Errors still show.
MAKEFLAGS += --no-print-directory

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEBUG_DIR ?= build/debug
RELEASE_DIR ?= build/release
WERROR ?= $(if $(CI),ON,OFF)
ARGS ?=
PREFIX ?= /usr/local
WEB_DIR ?= build/web
PORT ?= 8080
SANITIZE_DIR := build/sanitize
SOAK_FRAMES ?= 1000000
KILLS ?= 300
FUZZ_SECONDS ?= 60
# How long `make test` fuzzes each reader: a smoke run, not a search.
FUZZ_SMOKE_SECONDS ?= 5
# Every sanitizer report ends the run with a failure, leaks included.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: play test format deps build release bench bench-web install uninstall screenshots clean web serve-web sanitize tsan soak soak-online fuzz fuzz-smoke serve-services

deps:
	@scripts/ensure-deps.sh

build: deps
	@cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug -DGYRELLE_WERROR=$(WERROR) > /dev/null
	@cmake --build $(DEBUG_DIR) -j $(JOBS)

test: build
	@scripts/ensure-deps.sh test
	@scripts/ensure-deps.sh postgresql
	@cd $(DEBUG_DIR) && ctest --output-on-failure -j $(JOBS)
	@scripts/ensure-deps.sh style
	@scripts/check-format.sh
	@scripts/check-shell.sh
	@JOBS=$(JOBS) scripts/check-tidy.sh $(DEBUG_DIR)
	@DESKTOP_DIR=$(DEBUG_DIR) scripts/web-test.sh $(WEB_DIR)
	@$(MAKE) --no-print-directory sanitize
	@$(MAKE) --no-print-directory tsan
	@$(MAKE) --no-print-directory fuzz-smoke

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer (the
# `sanitize` preset), with a soak of a million autoplayed frames among it:
# four runs of 250 000 from four seeds, side by side. The tests labelled
# `build` configure and build the game afresh, uninstrumented: the debug
# suite has run them.
sanitize: deps
	@cmake --preset sanitize -DGYRELLE_BUILD_BENCH=OFF -DGYRELLE_WERROR=$(WERROR) > /dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && GYRELLE_SOAK_FRAMES=250000 GYRELLE_ONLINE_KILLS=3 $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -LE '^build$$'

# The server's and the online client's tests under ThreadSanitizer (the
# `tsan` preset, build/tsan): the request threads, the verifier's workers and
# the client's uploads, with the server and the game they start built the
# same way. Only those tests are built (see the preset's suppressions file
# for any race let off, and why).
tsan: deps
	@scripts/ensure-deps.sh postgresql
	@cmake --preset tsan -DGYRELLE_WERROR=$(WERROR) > /dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

# Formats every C++ source and header by .clang-format (make test checks it).
format:
	@scripts/ensure-deps.sh style
	@scripts/check-format.sh --fix

# One unbroken run of a million autoplayed frames under the sanitizers
# (SOAK_FRAMES=N for more or fewer).
soak: deps
	@cmake --preset sanitize -DGYRELLE_BUILD_BENCH=OFF > /dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS) --target soak_tests
	@GYRELLE_SOAK_FRAMES=$(SOAK_FRAMES) $(SANITIZER_ENV) $(SANITIZE_DIR)/tests/soak_tests --gtest_filter='*/0'

# Online play killed with SIGKILL at KILLS random moments against a live
# server, each followed by a normal session: none refused, nothing lost.
soak-online: build
	@cd $(DEBUG_DIR) && GYRELLE_ONLINE_KILLS=$(KILLS) tests/server/server_tests --gtest_filter='KillWhileOnline.*'

# The readers of files and scripts under libFuzzer, FUZZ_SECONDS each (clang).
fuzz: deps
	@JOBS=$(JOBS) fuzz/run.sh $(FUZZ_SECONDS) build/fuzz

# Each fuzz target for FUZZ_SMOKE_SECONDS: the targets still build and
# none fails at once on its seed corpus.
fuzz-smoke: deps
	@JOBS=$(JOBS) fuzz/run.sh $(FUZZ_SMOKE_SECONDS) build/fuzz

# The game alone, with its online client: no server, tests or benchmarks, so
# only the game's own packages are needed.
release:
	@scripts/ensure-deps.sh game
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DGYRELLE_BUILD_TESTS=OFF -DGYRELLE_BUILD_BENCH=OFF \
	  -DGYRELLE_BUILD_SERVER=OFF -DGYRELLE_BUILD_ONLINE_CLIENT=ON > /dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target gyrelle

play: release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open."; \
	  echo "Run the game without a window instead, e.g.:"; \
	  echo "    $(RELEASE_DIR)/gyrelle --headless --frames 300 --screenshot shot.png"; \
	  exit 1; \
	fi
	@$(RELEASE_DIR)/gyrelle $(ARGS)

# DESTDIR=/some/stage is honoured too (cmake --install reads it), for packaging.
install: release
	@cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

# Removes what the last `make install` wrote, as its manifest lists it; give
# it the same PREFIX and DESTDIR.
uninstall:
	@cmake -D MANIFEST=$(RELEASE_DIR)/install_manifest.txt -D PREFIX=$(PREFIX) -P cmake/uninstall.cmake

# Refreshes docs/screenshots/ through the headless harness.
screenshots: release
	@scripts/screenshots.sh $(RELEASE_DIR)/gyrelle

bench: deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DGYRELLE_BUILD_BENCH=ON -DGYRELLE_BUILD_SERVER=ON > /dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target gyrelle_bench
	@$(RELEASE_DIR)/bench/gyrelle_bench

# The browser version beside a peer game, in headless Chromium as a 390 x
# 844 phone at 3x and in WebKit's MiniBrowser under Xvfb: CPU per frame over
# every process of the browser, pictures a second (also with the CPU
# throttled 6x), the first drawn frame, the download and the renderer's
# memory over 10 minutes, for both and their ratio, with the goals met or
# not (PEER=DIR names the peer's static files; see docs/PERFORMANCE.md).
PEER ?= $(firstword $(wildcard ../shared/peers/hextris ../../shared/peers/hextris))
bench-web:
	@bench/web/run.sh $(WEB_DIR) "$(PEER)"

# The browser version: one folder for any static web server.
web:
	@scripts/web-build.sh $(WEB_DIR)

serve-web: web
	@SERVICES=$(SERVICES) scripts/web-serve.sh $(WEB_DIR)/site $(PORT)

# The online game services on this machine, with a SQLite file under build/
# (SERVICES_PORT, SERVICES_ORIGIN for the browser game's origin).
SERVICES_PORT ?= 8090
SERVICES_ORIGIN ?= http://localhost:$(PORT)
serve-services: deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DGYRELLE_BUILD_SERVER=ON > /dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target gyrelle-server
	@mkdir -p build
	@$(RELEASE_DIR)/gyrelle-server --db sqlite:build/services.db --listen 127.0.0.1:$(SERVICES_PORT) \
	  --web-origin $(SERVICES_ORIGIN) --assets assets

clean:
	rm -rf build
