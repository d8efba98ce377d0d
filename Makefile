# Thin wrapper over CMake: the two commands a user needs, and a few for developers.
BUILD ?= build
JOBS ?= $(shell nproc)
# make install PREFIX=DIR installs under DIR instead of the configured prefix
# (/usr/local unless CMAKE_INSTALL_PREFIX says otherwise); DESTDIR is honoured.
PREFIX ?=

.PHONY: all build run test bench fuzz sanitize install package pictures clean

all: build

# Without the tests: they need GoogleTest and Python, which building and
# running Havrel do not. make test turns them on.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and its data, so that the first run does not wait for the tests.
run: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target havrel keru_dat
	$(BUILD)/havrel

test: $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every figure beside its floor or peer in one table (bench/README.md).
bench:
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHAVREL_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	python3 bench/run.py $(BUILD)-bench

# The fuzz targets, with clang's libFuzzer and sanitizers: each runs
# FUZZ_SECONDS on FUZZ_JOBS workers, its finds kept in $(BUILD)-fuzz/corpus
# (copy the useful ones to fuzz/corpus/NAME), crashers in $(BUILD)-fuzz/crashes.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2
FUZZ_TARGETS ?= data_file form keru csv key pairs geo
# The CSV target's time bound: an input slower than this is a finding. Its
# inputs may be long enough for several fields past keru's 1,000-byte bound.
FUZZ_FLAGS_csv = -timeout=2 -max_len=65536 -dict=$(abspath fuzz/csv.dict)
FUZZ_FLAGS_form = -timeout=10 -max_len=8192 -dict=$(abspath fuzz/form.dict)
# A file whose ranges hold all 100,000 ZIP codes takes seconds under the
# fuzzer's instrumentation: linear work, not a hang.
FUZZ_FLAGS_keru = -timeout=30 -max_len=65536
# Small keru.geo files: each input is read by every query, a scan of all its
# records beside each.
FUZZ_FLAGS_geo = -timeout=10 -max_len=4096
define run_fuzzer
mkdir -p $(BUILD)-fuzz/corpus/$(1) $(BUILD)-fuzz/crashes/$(1) && \
(cd $(BUILD)-fuzz/crashes/$(1) && ../../fuzz/$(1)_fuzz $(FUZZ_FLAGS_$(1)) -max_total_time=$(FUZZ_SECONDS) \
  -jobs=$(FUZZ_JOBS) -workers=$(FUZZ_JOBS) -print_final_stats=1 \
  $(abspath $(BUILD))-fuzz/corpus/$(1) $(abspath fuzz/corpus)/$(1))
endef
fuzz:
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DHAVREL_FUZZ=ON -DKERU_STATIC=OFF -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS) $(addprefix --target ,$(addsuffix _fuzz,$(FUZZ_TARGETS)))
	$(foreach t,$(FUZZ_TARGETS),$(call run_fuzzer,$(t)) &&) true

# Every test but the end-to-end ones (unit, keru, install, corpus replays)
# under AddressSanitizer and UndefinedBehaviorSanitizer, in their own build
# directory. The end-to-end tests in tmux wait on the program's timing,
# which the sanitizers slow past their waits (mouse reports still on their
# way at Ctrl+Z, the refusal of an unknown terminal); make sanitize
# SANITIZE_CTEST= runs them too. Leak reports unwind fully so that the one
# suppression, for what ncurses keeps for the whole run, can see the curses
# frames.
SANITIZE_CTEST ?= -LE e2e
sanitize:
	cmake -S . -B $(BUILD)-sanitize -G Ninja -DHAVREL_SANITIZE=ON -DKERU_STATIC=OFF -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:fast_unwind_on_malloc=0 \
	LSAN_OPTIONS=suppressions=$(abspath tests/lsan.supp):print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS) $(SANITIZE_CTEST)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# havrel_VERSION_ARCH.deb in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# The README's pictures of the form, rendered again into doc/.
pictures: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target pictures

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-sanitize
