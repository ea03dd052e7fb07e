# Benchmarks: `make bench` runs the loop micro-benchmarks, `make bench-peers` times the tool
# against the other converters on the generated corpus (see bench/peers.sh).
.PHONY: bench bench-peers

bench: native
	$(BUILD)/bench/chromasift_loop_bench

bench-peers: native
	bash bench/peers.sh $(BUILD)
