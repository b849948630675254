# Thin wrapper over the CMake presets; see README.md.
include mk/packages.mk

# Seconds each fuzz target runs in `make test` and in `make fuzz`.
FUZZ_TEST_SECONDS ?= 20
FUZZ_SECONDS ?= 600

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Installs the named Debian packages that are neither installed nor provided
# by an installed one (as another build of nodejs provides npm); a quick no-op
# when all are present.  apt's lists are refreshed only when something is missing.
define install_packages
	@missing=$$(dpkg-query -W -f='$${db:Status-Status} $${Package} $${Provides}\n' | \
	  awk -v wanted='$(1)' '$$1 == "installed" { for (i = 2; i <= NF; i++) { sub(/,$$/, "", $$i); have[$$i] } } \
	    END { n = split(wanted, w); for (i = 1; i <= n; i++) if (!(w[i] in have)) print w[i] }'); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

.PHONY: all deps test-deps web-deps bench-deps docs-deps deb-deps build run run-window web deb test fuzz bench bench-readme screenshots bench-web bench-link install clean print-packages print-build-packages print-deb-packages

all: build

deps:
	$(call install_packages,$(BUILD_PACKAGES))

test-deps:
	$(call install_packages,$(BUILD_PACKAGES) $(TEST_PACKAGES) $(WEB_PACKAGES) $(DEB_PACKAGES))

web-deps:
	$(call install_packages,$(BUILD_PACKAGES) $(WEB_PACKAGES))

bench-deps:
	$(call install_packages,$(BUILD_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES) $(WEB_PACKAGES) $(DEB_PACKAGES))

deb-deps:
	$(call install_packages,$(BUILD_PACKAGES) $(DEB_PACKAGES))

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

# build/web/sumwise.html: the browser edition, one file that runs offline.
web: web-deps
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

# build/deb/: the Debian packages sumwise and sumwise-window and the source
# package, built from a clean copy of the tree with the unit tests.
deb: deb-deps
	tools/build-deb build/deb $(JOBS)

# Every build and test, going on past a failure; the last line is the verdict.
test: test-deps
	tools/test-all $(JOBS) $(FUZZ_TEST_SECONDS)

fuzz: test-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	tests/fuzz/run-fuzzers build/fuzz $(FUZZ_SECONDS)

# Measures the three editions beside their peers and floors; prints the tables
# and keeps them in build/bench/{terminal,window,web,linking}.md (`make bench-readme`
# puts them in the README).  Not part of `make test`: timings are no verdict.
bench: bench-deps build
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS) --target sumwise_bench sumwise_frame_writer sumwise_traceme
	./build/bench/bench/sumwise_bench build/release/shell/sumwise build/bench/bench/sumwise_frame_writer build/bench/terminal.md
	cmake --build --preset bench -j $(JOBS) --target sumwise_window_bench sumwise_sdl_floor
	./build/bench/bench/sumwise_window_bench build/release/shell/sumwise-window build/bench/bench/sumwise_sdl_floor \
	  build/bench/window.md
	$(MAKE) --no-print-directory bench-web
	$(MAKE) --no-print-directory bench-link

# The packaged sumwise (build/deb) beside the static release build, and the
# frame writer linked both ways beside them; the table also goes to
# build/bench/linking.md.
bench-link: deb build
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS) --target sumwise_link_bench sumwise_frame_writer \
	  sumwise_frame_writer_shared
	rm -rf build/bench/deb-root && dpkg-deb -x build/deb/sumwise_*.deb build/bench/deb-root
	./build/bench/bench/sumwise_link_bench build/release/shell/sumwise build/bench/deb-root/usr/games/sumwise \
	  build/bench/bench/sumwise_frame_writer build/bench/bench/sumwise_frame_writer_shared build/bench/linking.md

# The browser edition beside a floor page; the table also goes to
# build/bench/web.md.
bench-web: web
	@[ tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ] || \
	  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
	node bench/web.mjs build/web/sumwise.html build/release/shell/sumwise build/bench/terminal.md build/bench/web.md

# The README's performance tables from the last `make bench`.
bench-readme:
	bench/readme-tables README.md build/bench

screenshots: build docs-deps
	tools/screenshots.sh build/release/shell/sumwise docs

install: build
	cmake --install build/release --strip $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build

print-packages:
	@echo $(BUILD_PACKAGES) $(TEST_PACKAGES) $(WEB_PACKAGES) $(BENCH_PACKAGES) $(DOCS_PACKAGES) $(DEB_PACKAGES)

print-build-packages:
	@echo $(BUILD_PACKAGES)

print-deb-packages:
	@echo $(BUILD_PACKAGES) $(DEB_PACKAGES)
