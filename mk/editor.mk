# The plug-in inside a real editing component: Scintilla.dll built with the mingw-w64 cross
# compilers from Debian's source of it (fetched by .ci/install-deps), and the Unicode DLLs tested
# in it under wine by plugin/scihost.
SCINTILLA_CACHE     ?= /var/cache/chromasift
SCINTILLA_BUILD32   ?= build-scintilla-win32
SCINTILLA_BUILD64   ?= build-scintilla-win64
EDITOR_WIN32_BUILD  ?= build-editor-win32
EDITOR_WIN64_BUILD  ?= build-editor-win64

.PHONY: scintilla-win32 scintilla-win64 editor-win32 editor-win64 test-editor test-editor-win32 \
        test-editor-win64

ifneq ($(shell command -v $(WIN32_CXX) 2>/dev/null),)
EXTRA_TESTS += test-editor-win32
endif
ifneq ($(shell command -v $(WIN64_CXX) 2>/dev/null),)
EXTRA_TESTS += test-editor-win64
endif

# $(call scintilla-build,DIR,TRIPLET): the component's own makefile, in a copy of its source.
define scintilla-build
	@source=$$(bash tools/fetch-scintilla.sh $(SCINTILLA_CACHE)) && \
	if [ ! -f $(1)/scintilla/bin/Scintilla.dll ]; then \
	    rm -rf $(1) && mkdir -p $(1) && cp -r "$$source" $(1)/scintilla && \
	    $(MAKE) -C $(1)/scintilla/win32 -j $(JOBS) CXX=$(2)-g++-posix WINDRES=$(2)-windres \
	        AR=$(2)-ar RANLIB=$(2)-ranlib ../bin/Scintilla.dll >$(1)/build.log 2>&1 || \
	        { tail -n 30 $(1)/build.log; exit 1; }; \
	fi
endef

scintilla-win32:
	$(call scintilla-build,$(SCINTILLA_BUILD32),i686-w64-mingw32)

scintilla-win64:
	$(call scintilla-build,$(SCINTILLA_BUILD64),x86_64-w64-mingw32)

# Builds of their own, so that they never race the plug-in's other cross builds.
# $(call editor-build,DIR,TOOLCHAIN,SCINTILLA_DIR)
define editor-build
	$(CMAKE) -S . -B $(1) -DCMAKE_TOOLCHAIN_FILE=cmake/$(2).cmake \
	    -DCHROMASIFT_BUILD_TESTS=OFF -DCHROMASIFT_PLUGIN_UNICODE=ON \
	    -DCHROMASIFT_SCINTILLA_DLL=$(abspath $(3))/scintilla/bin/Scintilla.dll \
	    -DCHROMASIFT_WERROR=$(WERROR) $(WIN32_CMAKE_ARGS)
	$(CMAKE) --build $(1) -j $(JOBS) --target NPPChromasift scihost
endef

editor-win32: scintilla-win32
	$(call editor-build,$(EDITOR_WIN32_BUILD),mingw-i686,$(SCINTILLA_BUILD32))

editor-win64: scintilla-win64
	$(call editor-build,$(EDITOR_WIN64_BUILD),mingw-x86_64,$(SCINTILLA_BUILD64))

test-editor-win32: editor-win32
	$(CTEST) --test-dir $(EDITOR_WIN32_BUILD)/plugin -L editor --output-on-failure -j $(JOBS)

test-editor-win64: editor-win64
	$(CTEST) --test-dir $(EDITOR_WIN64_BUILD)/plugin -L editor --output-on-failure -j $(JOBS)

test-editor: test-editor-win32 test-editor-win64

# The colouring's figures in the README: a generated log of EDITOR_BENCH_MB in the real component.
EDITOR_BENCH_MB ?= 100
.PHONY: bench-editor bench-editor-win64
bench-editor: native editor-win32
	bash bench/editor-bench.sh $(BUILD) $(EDITOR_WIN32_BUILD) \
	    $(abspath $(SCINTILLA_BUILD32))/scintilla/bin/Scintilla.dll $(EDITOR_BENCH_MB)

bench-editor-win64: native editor-win64
	bash bench/editor-bench.sh $(BUILD) $(EDITOR_WIN64_BUILD) \
	    $(abspath $(SCINTILLA_BUILD64))/scintilla/bin/Scintilla.dll $(EDITOR_BENCH_MB)

# The README's picture: samples/build.log coloured in a real Scintilla window, drawn under wine.
.PHONY: editor-screenshot
editor-screenshot: editor-win32
	mkdir -p $(EDITOR_WIN32_BUILD)/screenshot
	bash plugin/testhost/wine-prefix.sh $(abspath $(EDITOR_WIN32_BUILD))/wineprefix wine >/dev/null
	cd $(EDITOR_WIN32_BUILD)/screenshot && rm -f NPPChromasift.conf && \
	    $(CURDIR)/plugin/testhost/wine-run.sh $(abspath $(EDITOR_WIN32_BUILD))/wineprefix wine \
	    ../plugin/scihost/scihost.exe \
	    $(abspath $(SCINTILLA_BUILD32))/scintilla/bin/Scintilla.dll ../NPPChromasift.dll \
	    $(CURDIR)/samples/build.log screenshot >screenshot.log; status=$$?; \
	    cat screenshot.log; [ $$status -eq 0 ] && ! grep -q FAIL screenshot.log
	python3 tools/ppm2png.py $(EDITOR_WIN32_BUILD)/screenshot/editor-colours.ppm docs/editor-colours.png
