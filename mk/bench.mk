# Benchmarks: `make bench` runs the loop micro-benchmarks, `make bench-peers` times the tool
# against the other converters on the generated corpus (see bench/peers.sh), `make
# bench-parallel` the tool on one and on eight threads on 1 GB (see bench/parallel.sh), `make
# bench-compare` this tree against an earlier revision, BEFORE= (see bench/compare.sh).
.PHONY: bench bench-peers bench-parallel bench-compare

bench: native
	$(BUILD)/bench/chromasift_loop_bench

bench-peers: native
	bash bench/peers.sh $(BUILD)

bench-parallel: native
	bash bench/parallel.sh $(BUILD)

bench-compare: native
	bash bench/compare.sh $(BUILD)
