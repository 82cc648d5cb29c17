# The browser build and its test, included by the Makefile: `make web` puts the
# static page together in build/web/, `make test-web` drives it in Chromium and in
# Firefox against the replay, `make bench-web` prints its figures.

# Debian's Emscripten builds the page and its terser shortens the loader; Chromium
# and Firefox ESR run its test (Firefox through WebDriver BiDi, which needs no driver
# of its own). Node and npm are installed only when missing, as they may come from
# elsewhere than Debian.
WEB_PACKAGES := cmake ninja-build unifont emscripten terser
WEB_TEST_PACKAGES := chromium firefox-esr $(if $(shell command -v node),,nodejs) $(if $(shell command -v npm),,npm)
# Debian's emscripten finds its node modules only through NODE_PATH.
WEB_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: web web-test-deps test-web bench-web

# The static page in build/web/, ready for any web server: the project's preset web,
# with the toolchain emcmake names.
web:
	$(call install_missing,$(WEB_PACKAGES))
	$(WEB_ENV) emcmake cmake --preset web >/dev/null
	$(WEB_ENV) cmake --build --preset web -j $(JOBS)

# puppeteer-core drives Debian's browsers; it downloads no browser of its own. npm ci
# installs exactly the versions of the lock file and checks each against its hash.
build/web-test/node_modules/puppeteer-core/package.json: web/test/package.json web/test/package-lock.json
	mkdir -p build/web-test
	cp web/test/package.json web/test/package-lock.json build/web-test/
	cd build/web-test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error

web-test-deps:
	$(call install_missing,$(WEB_TEST_PACKAGES))
	$(MAKE) build/web-test/node_modules/puppeteer-core/package.json

test-web: build web web-test-deps
	node web/test/web_test.mjs build/web build/default/leatherfist-replay

# The browser build's figures: sizes, load to first frame, idle processor use, key to frame.
bench-web: web web-test-deps
	node web/bench/measure.mjs build/web
