# The two commands of the quick start, and the pieces they are made of.
#   make check   install what is missing, build, run every test (plain and sanitized),
#                one line per stage (logs in check-logs/)
#   make demo    set up demo/work and show what kobs does there
# And for installing: make install [PREFIX=/usr/local] [DESTDIR=...], make uninstall,
# make deb (a Debian package in build-release/).
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
FUZZ_SECONDS ?= 20
PREFIX ?= /usr/local
# The developers' and CI builds stop at any warning; a packager's build does not.
DEV_FLAGS := -DKOBS_WERROR=ON

.PHONY: all deps build build-asan test test-asan fuzz-smoke man-check check demo bench \
	release install uninstall deb clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKOBS_SANITIZE=ON $(DEV_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) -- --no-print-directory

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# A short run of each fuzz target over its seed corpus; the long runs are made by hand.
# Without any fuzz/*.cc there is nothing to build or run.
FUZZ_TARGETS := $(patsubst fuzz/%.cc,%,$(wildcard fuzz/*.cc))
fuzz-smoke: deps
ifeq ($(strip $(FUZZ_TARGETS)),)
	@echo "fuzz: no fuzz targets yet"
else
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBS_SANITIZE=ON -DKOBS_FUZZ=ON -DKOBS_BENCH=OFF $(DEV_FLAGS) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) $(patsubst %,--target %,$(FUZZ_TARGETS))
	./scripts/fuzz-smoke.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
endif

man-check: deps
	./scripts/man-check.sh

check:
	@./scripts/check.sh

# The program alone, as a package build makes it: no test libraries, no -Werror.
release: deps
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS) -- --no-print-directory

install: release
	DESTDIR=$(DESTDIR) cmake --install $(RELEASE_BUILD)

uninstall:
	DESTDIR=$(DESTDIR) cmake --build $(RELEASE_BUILD) --target uninstall

deb: deps
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS) -- --no-print-directory
	cd $(RELEASE_BUILD) && cpack -G DEB

demo: build
	./scripts/demo.sh $(BUILD)/kobs

bench: build
	./scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) check-logs
