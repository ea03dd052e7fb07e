# The editor plug-in for Windows, cross-built with mingw-w64 and tested under wine: the
# single-byte DLL for older 32-bit editors, and the Unicode DLLs for today's 32- and 64-bit ones.
WIN32_BUILD         ?= build-win32
WIN32_UNICODE_BUILD ?= build-win32-unicode
WIN64_UNICODE_BUILD ?= build-win64-unicode
WIN32_CXX           ?= i686-w64-mingw32-g++-posix
WIN64_CXX           ?= x86_64-w64-mingw32-g++-posix
# Options of the native build (a sanitizer, say) do not apply to the cross build: it has its own.
WIN32_CMAKE_ARGS ?=

.PHONY: win32 win32-unicode win64-unicode test-win32 test-win32-unicode test-win64-unicode \
        win32-missing win64-missing

# With the compiler the DLLs are built and tested; without it CI fails and elsewhere it says so.
# $(call cross-targets,CXX,BUILDS,MISSING)
define cross-targets
ifneq ($$(shell command -v $(1) 2>/dev/null),)
EXTRA_ALL   += $(2)
EXTRA_TESTS += $(addprefix test-,$(2))
else ifneq ($$(CI),)
EXTRA_ALL   += $(3)
EXTRA_TESTS += $(3)
else
EXTRA_TESTS += $(3)
endif
endef

$(eval $(call cross-targets,$(WIN32_CXX),win32 win32-unicode,win32-missing))
$(eval $(call cross-targets,$(WIN64_CXX),win64-unicode,win64-missing))

# The native test suite cannot be cross-built; a cross build brings its own tests under wine.
# $(call cross-build,DIR,TOOLCHAIN,UNICODE)
define cross-build
	$(CMAKE) -S . -B $(1) -DCMAKE_TOOLCHAIN_FILE=cmake/$(2).cmake \
	    -DCHROMASIFT_BUILD_TESTS=OFF -DCHROMASIFT_PLUGIN_UNICODE=$(3) \
	    -DCHROMASIFT_WERROR=$(WERROR) $(WIN32_CMAKE_ARGS)
	$(CMAKE) --build $(1) -j $(JOBS) --target NPPChromasift pluginhost
endef

win32:
	$(call cross-build,$(WIN32_BUILD),mingw-i686,OFF)

win32-unicode:
	$(call cross-build,$(WIN32_UNICODE_BUILD),mingw-i686,ON)

win64-unicode:
	$(call cross-build,$(WIN64_UNICODE_BUILD),mingw-x86_64,ON)

test-win32: win32
	$(CTEST) --test-dir $(WIN32_BUILD)/plugin --output-on-failure -j $(JOBS)

test-win32-unicode: win32-unicode
	$(CTEST) --test-dir $(WIN32_UNICODE_BUILD)/plugin --output-on-failure -j $(JOBS)

test-win64-unicode: win64-unicode
	$(CTEST) --test-dir $(WIN64_UNICODE_BUILD)/plugin --output-on-failure -j $(JOBS)

win32-missing win64-missing:
ifneq ($(CI),)
	@echo "error: $(if $(findstring 64,$@),$(WIN64_CXX),$(WIN32_CXX)) not found; the plug-in DLLs need it (bash .ci/install-deps)" >&2
	@exit 1
else
	@echo "skipped: $(if $(findstring 64,$@),$(WIN64_CXX),$(WIN32_CXX)) not found, so its plug-in DLLs are neither built nor tested"
endif
