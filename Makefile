# Front door: make run, make test. Everything else is CMake underneath.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
SECONDS    ?= 60
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

BENCH_BUILD ?= build-bench
DEB_DIR     ?= build-deb

# The small boards' builds, by Debian's name: build-arm64, build-armhf,
# each with its toolchain file in cmake/toolchains.
FOREIGN       = arm64 armhf
TRIPLET_arm64 = aarch64-linux-gnu
TRIPLET_armhf = arm-linux-gnueabihf

.PHONY: bench all deps build run test test-release test-asan fuzz-build test-fuzz fuzz format format-check clean help screenshot
.PHONY: deb test-foreign $(FOREIGN:%=configure-%) $(FOREIGN:%=test-%)

all: build

help:
	@echo "make run        build the editor and start it locally in build/demo"
	@echo "make test       build and run every test, also under ASan and UBSan, and for arm64 and armhf"
	@echo "make install    install the program, its manual page, help files and host wrappers (PREFIX=$(PREFIX))"
	@echo "make uninstall  remove what the last make install put in place"
	@echo "make deb        build the Debian packages for amd64, arm64 and armhf in $(DEB_DIR)"
	@echo "make test-foreign  the arm64 and armhf builds' tests under qemu-user"
	@echo "make bench      every benchmark's figures, the arm64 and armhf builds' under qemu-user"
	@echo "make fuzz       run every fuzzer for SECONDS seconds (default 60)"
	@echo "make format     reformat the sources with clang-format"
	@echo "make format-check  fail when a source file is not formatted (make test runs it)"
	@echo "make screenshot  the README's picture, docs/vorlan.png, from the build (tools/screenshot.sh)"
	@echo "make clean      remove every build directory"

deps:
	@./tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN_DEB_DIR=$(abspath $(DEB_DIR)) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# make run: only what a newcomer needs to see. The program alone is built
# (the tests wait for make test), ninja's progress is left out (its errors
# are not), and the exit code is told with what it means, on a line of its
# own below what the editor left on the screen.
run: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN_DEB_DIR=$(abspath $(DEB_DIR)) >/dev/null
	@echo "building the editor in $(BUILD) ..."
	@cmake --build $(BUILD) -j $(JOBS) --target vorlan -- --quiet
	@mkdir -p $(BUILD)/demo
	@cp help/VORLHELP.TXT help/QVORLHLP.TXT help/XVORLHLP.TXT $(BUILD)/demo/ 2>/dev/null || true
	@cd $(BUILD)/demo && ../vorlan 1 0 60 300; code=$$?; echo; case $$code in \
	    0) echo "exit code 0: the message was saved to $(BUILD)/demo/MSGTMP" ;; \
	    1) echo "exit code 1: the message was abandoned" ;; \
	    2) echo "exit code 2: the time or the wait for a key ran out" ;; \
	    *) echo "exit code $$code" ;; esac

# make test: warnings are errors, and every file must be formatted.
test-release: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); status=$$?; \
	    cat $(BUILD)/real-hosts/*.skipped $(BUILD)/terminal-programs/*.skipped 2>/dev/null; \
	    exit $$status

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLAN_SANITIZE=ON -DVORLAN_WERROR=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The fuzzers, built with clang, each run briefly on its corpus.
fuzz-build: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN_FUZZ=ON -DVORLAN_WERROR=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

test-fuzz: fuzz-build
	@ctest --test-dir $(FUZZ_BUILD) -L fuzz --output-on-failure -j $(JOBS)

fuzz: fuzz-build
	@cmake -S . -B $(FUZZ_BUILD) -DVORLAN_FUZZ_SECONDS=$(SECONDS) >/dev/null
	@ctest --test-dir $(FUZZ_BUILD) -L fuzz --output-on-failure -j $(JOBS)
	@cmake -S . -B $(FUZZ_BUILD) -DVORLAN_FUZZ_SECONDS=5 >/dev/null

# Cross builds for the boards: the program, its unit tests run under
# qemu-user, the editing session of the native build's test program run on
# the board's program under qemu, and the board's package.
$(FOREIGN:%=configure-%): configure-%: deps
	@cmake -S . -B build-$* -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$(TRIPLET_$*).cmake \
	    -DVORLAN_SESSION_TEST=$(abspath $(BUILD))/tests/foreign/vorlan_session_tests \
	    -DVORLAN_DEB_DIR=$(abspath $(DEB_DIR)) >/dev/null

$(FOREIGN:%=test-%): test-%: build configure-%
	@cmake --build build-$* -j $(JOBS)
	@ctest --test-dir build-$* --output-on-failure -j $(JOBS)

test-foreign: $(FOREIGN:%=test-%)

test: format-check test-release test-asan test-fuzz test-foreign

# The Debian packages, vorlan_VERSION_ARCH.deb in DEB_DIR (packaging/deb).
deb: build $(FOREIGN:%=configure-%)
	@cmake --build $(BUILD) --target deb
	@for arch in $(FOREIGN); do cmake --build build-$$arch --target deb || exit 1; done

# The README's picture, made from the build by typing into a real xterm.
screenshot:
	@if [ -f $(BUILD)/build.ninja ]; then cmake --build $(BUILD) --target vorlan -- --quiet; else $(MAKE) build; fi
	@tools/screenshot.sh $(BUILD) docs/vorlan.png

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.hpp')

format-check: deps
	@clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.hpp') && echo "every source file is formatted"

# Release builds, then every benchmark's figures; the boards' programs
# are measured under qemu-user.
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@$(foreach arch,$(FOREIGN),cmake -S . -B $(BENCH_BUILD)-$(arch) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DVORLAN_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$(TRIPLET_$(arch)).cmake >/dev/null && \
	    cmake --build $(BENCH_BUILD)-$(arch) -j $(JOBS) --target vorlan >/dev/null &&) true
	@bench/run.sh $(BENCH_BUILD) $(FOREIGN:%=$(BENCH_BUILD)-%)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(DEB_DIR) \
	    $(FOREIGN:%=build-%) $(FOREIGN:%=$(BENCH_BUILD)-%)

# make install [PREFIX=/usr/local] [DESTDIR=]: the program, its manual page,
# the sample help files, and the host wrappers with their recipes, as the
# build's install rules (cmake/install.cmake) place them; the wrappers are
# told where the program and the help files were installed. Builds the
# program first only when the build is missing or out of date. make
# uninstall removes what the last make install of the build put in place.
.PHONY: install uninstall

install:
	@if [ -f $(BUILD)/build.ninja ]; then cmake --build $(BUILD) --target vorlan; else $(MAKE) build; fi
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST="$(BUILD)/install_manifest.txt" -P cmake/uninstall.cmake
