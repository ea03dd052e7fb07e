# The editor plug-in for 32-bit Windows, cross-built with mingw-w64 and tested under wine.
WIN32_BUILD ?= build-win32
WIN32_CXX   ?= i686-w64-mingw32-g++-posix
# Options of the native build (a sanitizer, say) do not apply to the cross build: it has its own.
WIN32_CMAKE_ARGS ?=

.PHONY: win32 test-win32 win32-missing

ifneq ($(shell command -v $(WIN32_CXX) 2>/dev/null),)
EXTRA_ALL   += win32
EXTRA_TESTS += test-win32
else ifneq ($(CI),)
EXTRA_ALL   += win32-missing
EXTRA_TESTS += win32-missing
else
EXTRA_TESTS += win32-missing
endif

# The native test suite cannot be cross-built; the cross build brings its own tests under wine.
win32:
	$(CMAKE) -S . -B $(WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	    -DCHROMASIFT_BUILD_TESTS=OFF -DCHROMASIFT_WERROR=$(WERROR) $(WIN32_CMAKE_ARGS)
	$(CMAKE) --build $(WIN32_BUILD) -j $(JOBS) --target NPPChromasift pluginhost

test-win32: win32
	$(CTEST) --test-dir $(WIN32_BUILD)/plugin --output-on-failure -j $(JOBS)

win32-missing:
ifneq ($(CI),)
	@echo "error: $(WIN32_CXX) not found; the plug-in DLL needs it (bash .ci/install-deps)" >&2
	@exit 1
else
	@echo "skipped: $(WIN32_CXX) not found, so the plug-in DLL is neither built nor tested"
endif
