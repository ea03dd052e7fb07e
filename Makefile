# Front door: `make` builds, `make test` builds and runs every test after the gates of `make check`.
# Each area adds its own targets in mk/*.mk: EXTRA_ALL (built by `make`) and EXTRA_TESTS (run by
# `make test` after the native suite).
BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE      ?= cmake
CTEST      ?= ctest
WERROR     ?= ON
CMAKE_ARGS ?=

EXTRA_ALL   :=
EXTRA_TESTS :=

.PHONY: all native configure deps check format-check test test-native clean

all: native

native: configure
	$(CMAKE) --build $(BUILD) -j $(JOBS)

configure:
	$(CMAKE) -S . -B $(BUILD) -DCHROMASIFT_WERROR=$(WERROR) $(CMAKE_ARGS)

# The full suite needs cross compilers, wine, chromium and LibreOffice: install them when we may.
deps:
	@bash .ci/install-deps --check >/dev/null || { \
	  if [ "$$(id -u)" = 0 ]; then bash .ci/install-deps; \
	  else bash .ci/install-deps --check; echo "run 'sudo bash .ci/install-deps' first"; exit 1; fi; }

test-native: deps native
	$(CTEST) --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The gates a change passes before the suites run: the formatting of every committed source file,
# static analysis, and the native suite in a Debug build under ASan and UBSan (mk/hardening.mk).
# deps comes first, so that on a fresh machine the formatter and the analysers are installed. The
# two checks alone need only their own tools, and say so when one is missing.
check: deps format-check lint test-sanitize

format-check:
	tools/format-check.sh

clean:
	rm -rf build build-* out

-include $(sort $(wildcard mk/*.mk))

all: $(EXTRA_ALL)

test: check test-native $(EXTRA_TESTS)
