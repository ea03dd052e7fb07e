# Hostile input: fuzz targets, the suite under sanitizers, the growth benchmark, static analysis.
#   make fuzz            libFuzzer targets built with clang, each run FUZZ_SECONDS (default 60)
#   make fuzz-long       the same for 15 minutes each, by hand
#   make test-sanitize   the whole native suite in a Debug build (assertions on) under ASan and UBSan
#   make test-scalar     the core's unit tests built without SSE2, so on the plain loops that every
#                        sixteen-byte path stands for, also under ASan and UBSan
#   make bench-growth    time per MB at 1, 10 and 100 MB for inputs built to be slow
#   make lint            clang-tidy and cppcheck over the tree
FUZZ_BUILD     ?= build-fuzz
FUZZ_SECONDS   ?= 60
FUZZ_PARALLEL  ?= 8
SANITIZE_BUILD ?= build-sanitize
SCALAR_BUILD   ?= build-scalar
GROWTH_BUILD   ?= build-growth

.PHONY: fuzz fuzz-long test-sanitize test-scalar bench-growth lint

EXTRA_TESTS += fuzz test-scalar

fuzz:
	WERROR=$(WERROR) fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

fuzz-long:
	WERROR=$(WERROR) fuzz/run-fuzzers.sh $(FUZZ_BUILD) 900 $(FUZZ_PARALLEL)

# A Debug build, so that the assertions (compiled out by NDEBUG in the others) are checked too.
# Leaks count as failures; a report names its frames and stops the test at the first error.
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: deps
	$(CMAKE) -S . -B $(SANITIZE_BUILD) -DCHROMASIFT_SANITIZE=ON -DCHROMASIFT_WERROR=$(WERROR) \
	    -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	$(CMAKE) --build $(SANITIZE_BUILD) -j $(JOBS)
	$(SANITIZE_ENV) $(CTEST) --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The searches and copies sixteen bytes at a time are SSE2's: a build without it (i686 without
# -msse2, another processor) takes the plain loops, which the unit tests then check against the
# same expectations, the recorded digests among them.
test-scalar: deps
	$(CMAKE) -S . -B $(SCALAR_BUILD) -DCHROMASIFT_SANITIZE=ON -DCHROMASIFT_WERROR=$(WERROR) \
	    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-U__SSE2__ -DCHROMASIFT_BUILD_BENCH=OFF \
	    $(CMAKE_ARGS)
	$(CMAKE) --build $(SCALAR_BUILD) -j $(JOBS) --target chromasift_tests
	$(SANITIZE_ENV) tools/sharded-tests.sh $(SCALAR_BUILD)/tests/chromasift_tests $(JOBS)

bench-growth:
	$(CMAKE) -S bench/growth -B $(GROWTH_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DCHROMASIFT_WERROR=$(WERROR)
	$(CMAKE) --build $(GROWTH_BUILD) -j $(JOBS)
	$(GROWTH_BUILD)/growth_bench --benchmark_out=$(GROWTH_BUILD)/growth.json \
	    --benchmark_out_format=json $(GROWTH_ARGS)
	bench/growth/growth-table.py $(GROWTH_BUILD)/growth.json

lint: configure
	JOBS=$(JOBS) tools/lint.sh $(BUILD)
