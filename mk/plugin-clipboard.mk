# The clipboard test of the Unicode plug-ins has chromium read the copy through playwright-core.
test-win32-unicode test-win64-unicode: formats-node
