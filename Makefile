# The two commands of the quick start, and the pieces they are made of.
#   make check   install what is missing, build, run every test (plain and sanitized)
#   make demo    set up demo/work and show what kobs does there
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20

.PHONY: all deps build build-asan test test-asan fuzz-smoke check demo bench clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKOBS_SANITIZE=ON >/dev/null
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
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBS_SANITIZE=ON -DKOBS_FUZZ=ON -DKOBS_BENCH=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) $(patsubst %,--target %,$(FUZZ_TARGETS))
	./scripts/fuzz-smoke.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
endif

check: test test-asan fuzz-smoke

demo: build
	./scripts/demo.sh $(BUILD)/kobs

bench: build
	./scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
