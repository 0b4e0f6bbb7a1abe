# PIRAX build front end. The real build is CMake + Ninja under build/.
#   make         build/pirax and build/piraxcfg (g++, optimised)
#   make run     the door in local mode on a copy of the sample board
#   make test    install missing packages (as root), build with g++ and with
#                clang + AddressSanitizer/UBSan, run every test
#   make bench   benchmarks
#   make fuzz    every fuzz target for FUZZ_SECONDS each (clang, sanitizers,
#                optimised; working corpora and findings under build-fuzz/fuzz/)
#   make install programs, manual pages and the sample board (PREFIX, DESTDIR)
#   make deb     the Debian package (installing its build tools as root), built
#                from a copy of the tree under build-deb/, checked by lintian

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Our own builds treat warnings as errors; a plain cmake build does not.
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPIRAX_WERROR=ON

.PHONY: all build run test test-gcc test-clang deps deb bench fuzz clean install install-built

all: build

build/build.ninja:
	cmake -S . -B build $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++

build: build/build.ninja
	cmake --build build -j $(JOBS)

# The door and the editor only: a first run need not build every test.
run: deps build/build.ninja
	cmake --build build -j $(JOBS) --target pirax piraxcfg
	rm -rf build/board
	cp -r sample build/board
	cd build/board && env DOS_CONSOLE=$${DOS_CONSOLE:-stdio} ../pirax -C PIRAX01.CFG; echo "pirax ended with exit code $$?"

deps:
	@tools/install-deps.sh

build-asan/build.ninja:
	cmake -S . -B build-asan $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_COMPILER=clang++ -DPIRAX_SANITIZE=ON

test-gcc: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-clang: build-asan/build.ninja
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# g++ first, then clang under the sanitizers; the last lines are ctest's summary.
test: deps
	@$(MAKE) --no-print-directory test-gcc
	@$(MAKE) --no-print-directory test-clang

bench: build
	cmake --build build --target bench -j $(JOBS)
	bench/run.sh build

# make install [PREFIX=/usr/local] [DESTDIR=staging root]: programs, manual
# pages, README and sample board. install-built does the same from an
# already built BUILD directory without building first.
PREFIX ?= /usr/local
BUILD ?= build
INSTALL_CMD = DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

FUZZ_SECONDS ?= 60

build-fuzz/build.ninja:
	cmake -S . -B build-fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DPIRAX_SANITIZE=ON -DPIRAX_FUZZ=ON -DPIRAX_TESTS=OFF

fuzz: build-fuzz/build.ninja
	cmake --build build-fuzz --target fuzz -j $(JOBS)
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# Only the two programs are built for an install, never the tests.
install: build/build.ninja
	cmake --build build -j $(JOBS) --target pirax piraxcfg
	$(INSTALL_CMD)

install-built:
	$(INSTALL_CMD)

# The .deb, .dsc and .changes land in build-deb/ beside the build tree
# build-deb/pirax-VERSION; DEB_BUILD_OPTIONS=nocheck leaves the tests out.
deb:
	@tools/install-deps.sh deb
	JOBS=$(JOBS) tools/build-deb.sh -l build-deb

clean:
	rm -rf build build-asan build-fuzz build-deb
