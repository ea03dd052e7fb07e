# Screen mode: the comparison with a terminal emulator (xterm.js, headless, under node) installs it
# from the lock file into tests/screen/node_modules.
SCREEN_NODE_DIR   := tests/screen
SCREEN_NODE_STAMP := $(SCREEN_NODE_DIR)/node_modules/.package-lock.json

.PHONY: screen-node screen-reference screen-fixtures

$(SCREEN_NODE_STAMP): $(SCREEN_NODE_DIR)/package.json $(SCREEN_NODE_DIR)/package-lock.json
	cd $(SCREEN_NODE_DIR) && npm ci --no-audit --no-fund
	touch $@

screen-node: $(SCREEN_NODE_STAMP)

# The comparison is part of the native suite, in both of its builds, so it needs the node
# modules first.
test-native test-sanitize: screen-node

# Runs only the comparison of screen mode with the terminal emulator.
screen-reference: native screen-node
	$(CTEST) --test-dir $(BUILD) --output-on-failure -R '^screen\.'

# Records the progress fixtures anew (real tools under script, and what the others write).
screen-fixtures:
	bash $(SCREEN_NODE_DIR)/record-fixtures.sh
	python3 $(SCREEN_NODE_DIR)/progress_writers.py

# Screen mode's time and memory against the normal mode's (bench/screen.sh).
.PHONY: bench-screen
bench-screen: native
	bash bench/screen.sh $(BUILD)
