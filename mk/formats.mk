# Output formats: the browser test and the screenshot script drive chromium through playwright-core,
# installed from the lock file into tests/consumers/node_modules (no browser is downloaded).
FORMATS_NODE_DIR := tests/consumers
FORMATS_NODE_STAMP := $(FORMATS_NODE_DIR)/node_modules/.package-lock.json

.PHONY: formats-node formats-consumers formats-screenshot

$(FORMATS_NODE_STAMP): $(FORMATS_NODE_DIR)/package.json $(FORMATS_NODE_DIR)/package-lock.json
	cd $(FORMATS_NODE_DIR) && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
	touch $@

formats-node: $(FORMATS_NODE_STAMP)

# The consumer tests are part of the native suite, so it and its sanitized run need the node
# modules first.
test-native test-sanitize: formats-node

# Runs only the tests against chromium, LibreOffice and tidy.
formats-consumers: native formats-node
	$(CTEST) --test-dir $(BUILD) --output-on-failure -L consumers

# Renders the HTML export of the sample build log (or, without one, the gcc fixture) to
# docs/formats-html.png for the README.
FORMATS_SAMPLE ?= $(firstword $(wildcard samples/build.log) tests/fixtures/gcc.color.txt)

formats-screenshot: native formats-node
	node tools/html-screenshot.mjs $(BUILD)/tests/consumers/chromasift_export $(FORMATS_SAMPLE) docs/formats-html.png
