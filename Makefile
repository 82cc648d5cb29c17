# Quick start: `make run` opens the editor on a copy of the sample roster,
# `make test` builds and runs every test, in the normal and the sanitizer build.
# Both install the Debian packages the build needs when they are missing.

# What the programs need to build, and all that make run and make install install:
# the configuration looks for every program's libraries, not only the editor's.
PROGRAM_PACKAGES := cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev \
                    libcli11-dev unifont libncurses-dev libcsv-dev libportal-dev
PACKAGES := $(PROGRAM_PACKAGES) libgtest-dev libgmock-dev libvterm-dev fiu-utils libfiu-dev
# The completion test asks zsh as well as bash.
PACKAGES += zsh
# The editor's start tests: a fake desktop portal on a private session bus, and the
# desktop entry's window on a private X server.
PACKAGES += dbus-daemon python3-dbus python3-gi xvfb
# The terminal's title test runs the editor in a pane of a real tmux.
PACKAGES += tmux
# The tests also check the manual pages and the desktop entry.
DOC_CHECK_PACKAGES := mandoc desktop-file-utils
# The programs whose files the spreadsheet round-trip test imports; LibreOffice
# without its recommends, which the headless conversion does not need.
SHEET_TEST_PACKAGES := libreoffice-calc-nogui python3-pandas csvkit
# The Debian package: dpkg-shlibdeps finds its dependencies, lintian checks it.
PACKAGE_PACKAGES := dpkg-dev lintian
# The benches that count instructions run themselves again under callgrind.
BENCH_PACKAGES := xvfb xdotool x11-utils libgl1-mesa-dri libglx-mesa0 valgrind
# libFuzzer comes with clang's runtime libraries.
FUZZ_PACKAGES := clang libclang-rt-dev
FUZZ_SECONDS ?= 60
IMPORT_FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Installs those of the Debian packages given that are missing, as root or through sudo.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:" $$missing; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=; elif command -v sudo >/dev/null; then SUDO=sudo; \
	  else echo "Please install these Debian packages as root: $$missing" >&2; exit 1; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $(2) $$missing; \
	fi
endef

.PHONY: all deps build build-sanitize run test test-default test-sanitize bench fuzz format clean
.PHONY: install package package-check build-plain

all: build

deps:
	$(call install_missing,$(PACKAGES) $(DOC_CHECK_PACKAGES))
	$(call install_missing,$(SHEET_TEST_PACKAGES),--no-install-recommends)

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

build-sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)

# The editor alone, without the tests or their packages, so that a fresh machine
# opens it soon. The sample is copied to a scratch folder so that the bundled one is
# never edited.
run:
	$(call install_missing,$(PROGRAM_PACKAGES))
	cmake --preset run >/dev/null
	cmake --build --preset run -j $(JOBS)
	rm -rf run && mkdir -p run
	cp sample/BCDATA1.DAT run/BCDATA1.DAT
	cd run && ../build/run/leatherfist-editor

# The browser test joins in once the page is built (make web).
test: test-default test-sanitize $(if $(wildcard build/web/leatherfist.js),test-web)

test-default: build
	ctest --preset default -j $(JOBS)

test-sanitize: build-sanitize
	ctest --preset sanitize -j $(JOBS)

# Installs the programs, stripped, their manual pages, the desktop entry and its icon
# under PREFIX (DESTDIR=folder stages them there instead), from a Release build of the
# programs alone.
PREFIX ?= /usr/local
install:
	$(call install_missing,$(PROGRAM_PACKAGES))
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX) --strip

# The Debian package, built as Debian builds its own: the programs only (no tests),
# with all of dpkg-buildflags' hardening flags; CPack writes it to build/package/package/.
package: deps
	$(call install_missing,$(PACKAGE_PACKAGES))
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	  CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" cmake --preset package >/dev/null
	cmake --build --preset package -j $(JOBS)
	cd build/package && cpack
	@ls build/package/package/*.deb

# A packager's plain build, outside our presets: Release, tests and all, with the
# warnings as warnings. (The package's own build is the one without the tests.) None
# may show all the same, so the target fails when the build printed one.
build-plain: deps
	cmake -S . -B build/plain-release -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/plain-release -j $(JOBS) > build/plain-release.log 2>&1; \
	  status=$$?; cat build/plain-release.log; [ $$status = 0 ] || exit $$status; \
	  if grep -q 'warning:' build/plain-release.log; then \
	    echo "The plain Release build printed warnings (above)." >&2; exit 1; fi

# Installs the package on this machine, runs its programs from /usr/bin, runs
# lintian on it and removes it again (needs root, as dpkg does).
package-check: package
	.ci/package_check build/package/package/leatherfist-editor_*.deb

# Runs every benchmark program that bench/CMakeLists.txt defines. The window bench needs
# a private X server, XTest through xdotool and Mesa's GL; they are installed when missing.
bench: build
	$(call install_missing,$(BENCH_PACKAGES))
	cmake --build --preset default --target run_benchmarks

# Runs the editor's fuzz target for FUZZ_SECONDS on the seed corpus in fuzz/corpus,
# then the roster import's for IMPORT_FUZZ_SECONDS on fuzz/import_corpus; what they
# find goes to build/fuzz/, so the repository's seeds stay as they are.
fuzz: deps
	$(call install_missing,$(FUZZ_PACKAGES))
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	mkdir -p build/fuzz/corpus build/fuzz/import_corpus
	./build/fuzz/fuzz/editor_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  build/fuzz/corpus fuzz/corpus
	./build/fuzz/fuzz/import_fuzz -max_total_time=$(IMPORT_FUZZ_SECONDS) -print_final_stats=1 \
	  build/fuzz/import_corpus fuzz/import_corpus

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build run

include web/web.mk
include tests/crash/crash.mk
