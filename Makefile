# Thin wrapper over the CMake presets; see README.md.
include mk/packages.mk

# Seconds each fuzz target runs in `make test` and in `make fuzz`.
FUZZ_TEST_SECONDS ?= 20
FUZZ_SECONDS ?= 600

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Installs the named Debian packages that are not installed yet; a quick no-op
# when all are present.  apt's lists are refreshed only when something is missing.
define install_packages
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${db:Status-Status}\n' $$p 2>/dev/null | grep -qx installed || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

.PHONY: all deps test-deps bench-deps docs-deps build run run-window test fuzz bench screenshots install clean print-packages print-build-packages

all: build

deps:
	$(call install_packages,$(BUILD_PACKAGES))

test-deps:
	$(call install_packages,$(BUILD_PACKAGES) $(TEST_PACKAGES))

bench-deps:
	$(call install_packages,$(BUILD_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES))

docs-deps:
	$(call install_packages,$(BUILD_PACKAGES) $(DOCS_PACKAGES))

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build
	./build/release/shell/sumwise

# The same drill in a desktop window of its own.
run-window: build
	./build/release/shell/sumwise-window

# Every build and test, going on past a failure; the last line is the verdict.
test: test-deps
	tools/test-all $(JOBS) $(FUZZ_TEST_SECONDS)

fuzz: test-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	tests/fuzz/run-fuzzers build/fuzz $(FUZZ_SECONDS)

# Measures the release binary beside its peers; prints the table and keeps it
# in build/bench/results.md.  Not part of `make test`: timings are no verdict.
bench: bench-deps build
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS) --target sumwise_bench
	./build/bench/bench/sumwise_bench build/release/shell/sumwise build/bench/results.md
	cmake --build --preset bench -j $(JOBS) --target sumwise_window_bench
	./build/bench/bench/sumwise_window_bench build/release/shell/sumwise-window build/release/shell/sumwise \
	  build/bench/window-results.md

screenshots: build docs-deps
	tools/screenshots.sh build/release/shell/sumwise docs

install: build
	cmake --install build/release --strip $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build

print-packages:
	@echo $(BUILD_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES) $(DOCS_PACKAGES)

print-build-packages:
	@echo $(BUILD_PACKAGES)
