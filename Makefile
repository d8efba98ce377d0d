# Thin wrapper over CMake: the two commands a user needs, and a few for developers.
BUILD ?= build
JOBS ?= $(shell nproc)
# make install PREFIX=DIR installs under DIR instead of the configured prefix
# (/usr/local unless CMAKE_INSTALL_PREFIX says otherwise); DESTDIR is honoured.
PREFIX ?=

.PHONY: all build run test bench fuzz install package pictures clean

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

# The data file fuzzer, with clang's libFuzzer and sanitizers; FUZZ_SECONDS long.
FUZZ_SECONDS ?= 60
fuzz:
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DHAVREL_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target data_file_fuzz
	mkdir -p $(BUILD)-fuzz/corpus
	$(BUILD)-fuzz/fuzz/data_file_fuzz -max_total_time=$(FUZZ_SECONDS) $(BUILD)-fuzz/corpus fuzz/corpus

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# havrel_VERSION_ARCH.deb in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# The README's pictures of the form, rendered again into doc/.
pictures: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target pictures

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz
