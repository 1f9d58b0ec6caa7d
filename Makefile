# The two everyday commands: `make play` and `make test`.
# Both install what a fresh Debian 12 machine lacks (see scripts/ensure-deps.sh).

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEBUG_DIR ?= build/debug
RELEASE_DIR ?= build/release
WERROR ?= $(if $(CI),ON,OFF)
ARGS ?=

.PHONY: play test deps build release bench clean

deps:
	@scripts/ensure-deps.sh

build: deps
	@cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug -DGYRELLE_WERROR=$(WERROR) > /dev/null
	@cmake --build $(DEBUG_DIR) -j $(JOBS)

test: build
	@cd $(DEBUG_DIR) && ctest --output-on-failure -j $(JOBS)

release: deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DGYRELLE_BUILD_TESTS=OFF > /dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target gyrelle

play: release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open."; \
	  echo "Run the game without a window instead, e.g.:"; \
	  echo "    $(RELEASE_DIR)/gyrelle --headless --frames 300 --screenshot shot.png"; \
	  exit 1; \
	fi
	@$(RELEASE_DIR)/gyrelle $(ARGS)

bench: deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release > /dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target gyrelle_bench
	@$(RELEASE_DIR)/bench/gyrelle_bench

clean:
	rm -rf build
