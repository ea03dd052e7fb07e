# Benchmarks: `make bench` runs the loop micro-benchmarks, `make bench-peers` times the tool
# against the other converters on the generated corpus (see bench/peers.sh), `make
# bench-parallel` the tool on one and on eight threads on 1 GB (see bench/parallel.sh), `make
# bench-compare` this tree against an earlier revision, BEFORE= (see bench/compare.sh), `make
# bench-plugin` the plug-in DLLs under wine against the tool (see bench/plugin-bench.sh), `make
# bench-formats` every format beside cat (and ansi2html) on the benchmark corpus and the
# digit-heavy log, in interleaved rounds on one core (TOOL_JOBS=default: the tool with its default
# options, unpinned): the ratios the targets name (see bench/formats.sh).
.PHONY: bench bench-peers bench-parallel bench-compare bench-plugin bench-formats

bench: native
	$(BUILD)/bench/chromasift_loop_bench

bench-peers: native
	bash bench/peers.sh $(BUILD)

bench-parallel: native
	bash bench/parallel.sh $(BUILD)

bench-compare: native
	bash bench/compare.sh $(BUILD)

# The plug-in's strip and exports on 100 MB through the 32- and 64-bit DLLs under wine, in the
# fake editor and in the real component, against the tool (see bench/plugin-bench.sh).
bench-plugin: native editor-win32 editor-win64
	$(CMAKE) --build $(EDITOR_WIN32_BUILD) -j $(JOBS) --target pluginhost
	$(CMAKE) --build $(EDITOR_WIN64_BUILD) -j $(JOBS) --target pluginhost
	bash bench/plugin-bench.sh $(BUILD) $(EDITOR_WIN32_BUILD) $(EDITOR_WIN64_BUILD) \
	    $(SCINTILLA_BUILD32)/scintilla/bin/Scintilla.dll \
	    $(SCINTILLA_BUILD64)/scintilla/bin/Scintilla.dll

bench-formats: native
	bash bench/formats.sh $(BUILD)
