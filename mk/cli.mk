# The command-line tool: `make demo`, `make install`, and the same tool built for Windows and run
# under wine.

# The demo needs nothing but a compiler, cmake, make and utf8proc (screen mode's character
# widths), so it builds the tool alone, without the tests (GoogleTest) and the micro-benchmarks
# (Google Benchmark), in a directory of its own. As root it installs utf8proc when it is missing.
DEMO_BUILD  ?= build-demo
DEMO_SAMPLE ?= samples/build.log
DEMO_OUT    ?= out

.PHONY: demo demo-deps install cli-win32 test-cli-wine stress-cli

demo-deps:
	@if [ ! -e /usr/include/utf8proc.h ] && [ ! -e /usr/local/include/utf8proc.h ]; then \
	    if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then \
	        apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
	            apt-get install -y -qq --no-install-recommends libutf8proc-dev; \
	    else \
	        echo "make demo needs utf8proc: run 'sudo apt-get install libutf8proc-dev' first" >&2; \
	        exit 1; \
	    fi; \
	fi

demo: demo-deps
	$(CMAKE) -S . -B $(DEMO_BUILD) -DCHROMASIFT_BUILD_TESTS=OFF -DCHROMASIFT_BUILD_BENCH=OFF \
	    -DCHROMASIFT_WERROR=$(WERROR) $(CMAKE_ARGS)
	$(CMAKE) --build $(DEMO_BUILD) --target chromasift -j $(JOBS)
	mkdir -p $(DEMO_OUT)
	$(DEMO_BUILD)/cli/chromasift -f text -o $(DEMO_OUT)/build.txt $(DEMO_SAMPLE)
	$(DEMO_BUILD)/cli/chromasift -f html -o $(DEMO_OUT)/build.html $(DEMO_SAMPLE)
	$(DEMO_BUILD)/cli/chromasift -f rtf -o $(DEMO_OUT)/build.rtf $(DEMO_SAMPLE)
	@echo
	@echo "$(DEMO_SAMPLE) converted:"
	@echo "  $(DEMO_OUT)/build.txt"
	@echo "  $(DEMO_OUT)/build.html"
	@echo "  $(DEMO_OUT)/build.rtf"

# The tool, the static library, its headers, the CMake package, the pkg-config file and the man
# page under PREFIX (DESTDIR is honoured for staged installs).
PREFIX ?= /usr/local

install: native
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)

# chromasift.exe for 32-bit Windows, with the plug-in's toolchain, in a build of its own so that
# it can run beside the plug-in's builds.
WIN32_CXX       ?= i686-w64-mingw32-g++-posix
WIN32_CLI_BUILD ?= build-win32-cli
WIN32_TOOLCHAIN ?= cmake/mingw-i686.cmake

cli-win32:
	$(CMAKE) -S . -B $(WIN32_CLI_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(abspath $(WIN32_TOOLCHAIN)) \
	    -DCHROMASIFT_BUILD_TESTS=OFF -DCHROMASIFT_WERROR=$(WERROR)
	$(CMAKE) --build $(WIN32_CLI_BUILD) --target chromasift -j $(JOBS)

# Outside CI a machine without the cross compiler or wine skips this test and says so.
test-cli-wine: native
	@if ! command -v $(WIN32_CXX) >/dev/null 2>&1 || ! command -v wine >/dev/null 2>&1; then \
	    if [ "$(CI)" = true ]; then echo "test-cli-wine: $(WIN32_CXX) and wine are needed" >&2; exit 1; fi; \
	    echo "test-cli-wine: SKIPPED, $(WIN32_CXX) or wine is not installed"; exit 0; \
	fi; \
	$(MAKE) --no-print-directory cli-win32 && \
	bash tests/cli/wine_test.sh $(WIN32_CLI_BUILD)/cli/chromasift.exe $(BUILD)/cli/chromasift \
	    $(DEMO_SAMPLE) $(WIN32_CLI_BUILD)/wineprefix

ifneq ($(shell command -v $(WIN32_CXX) 2>/dev/null),)
EXTRA_ALL += cli-win32
endif
EXTRA_TESTS += test-cli-wine

# The command-line tests on a busy machine: STRESS_CLI_COPIES copies of them in parallel beside
# one busy process per core, with STRESS_CLI_RUNS runs of the interrupt test among them. About
# 40 s on two cores.
STRESS_CLI_COPIES ?= 6
STRESS_CLI_RUNS   ?= 1000

stress-cli: native
	python3 tests/cli/stress.py --tool $(BUILD)/cli/chromasift --sample $(DEMO_SAMPLE) \
	    --copies $(STRESS_CLI_COPIES) --runs $(STRESS_CLI_RUNS)

EXTRA_TESTS += stress-cli
