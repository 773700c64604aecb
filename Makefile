# Front door: make run, make test. Everything else is CMake underneath.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
SECONDS    ?= 60
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

BENCH_BUILD ?= build-bench

.PHONY: bench all deps build run test test-release test-asan fuzz-build test-fuzz fuzz format format-check clean help

all: build

help:
	@echo "make run    build and start the editor locally in build/demo"
	@echo "make test   build and run every test, also under ASan and UBSan"
	@echo "make fuzz   run every fuzzer for SECONDS seconds (default 60)"
	@echo "make format reformat the sources with clang-format"
	@echo "make format-check  fail when a source file is not formatted (make test runs it)"

deps:
	@./tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p $(BUILD)/demo
	@cp help/VORLHELP.TXT help/QVORLHLP.TXT $(BUILD)/demo/ 2>/dev/null || true
	@cd $(BUILD)/demo && ../vorlan 1 0 60 300; echo "exit code $$?"

# make test: warnings are errors, and every file must be formatted.
test-release: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAN_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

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

test: format-check test-release test-asan test-fuzz

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.hpp')

format-check: deps
	@clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.hpp') && echo "every source file is formatted"

# Release build, then every benchmark's figures.
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLAN_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@bench/run.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)

# make install [PREFIX=/usr/local] [DESTDIR=]: the program, its manual page,
# the sample help files, and the host wrappers with their recipes. The
# wrappers are told where the program and the help files were installed.
# Builds the program first only when the build is missing or out of date.
BINDIR  ?= $(PREFIX)/bin
MANDIR  ?= $(PREFIX)/share/man/man1
DATADIR ?= $(PREFIX)/share/vorlan
HOST_WRAPPERS = vorlan-synchronet vorlan-wwiv vorlan-mystic vorlan-magicka

.PHONY: install uninstall

install:
	@if [ -f $(BUILD)/build.ninja ]; then cmake --build $(BUILD) --target vorlan; else $(MAKE) build; fi
	install -d "$(DESTDIR)$(BINDIR)" "$(DESTDIR)$(MANDIR)" "$(DESTDIR)$(DATADIR)/hosts"
	install -m 755 $(BUILD)/vorlan "$(DESTDIR)$(BINDIR)/vorlan"
	sed 's|/usr/local/share/vorlan|$(DATADIR)|g' $(BUILD)/vorlan.1 >"$(DESTDIR)$(MANDIR)/vorlan.1"
	chmod 644 "$(DESTDIR)$(MANDIR)/vorlan.1"
	install -m 644 help/VORLHELP.TXT help/QVORLHLP.TXT "$(DESTDIR)$(DATADIR)/"
	sed -e 's|^VORLAN_BIN_DEFAULT=.*|VORLAN_BIN_DEFAULT=$(BINDIR)/vorlan|' \
	    -e 's|^VORLAN_DIR_DEFAULT=.*|VORLAN_DIR_DEFAULT=$(DATADIR)|' \
	    contrib/hosts/vorlan-door.sh >"$(DESTDIR)$(DATADIR)/hosts/vorlan-door.sh"
	for w in $(HOST_WRAPPERS); do \
	    sed 's|/usr/local/share/vorlan|$(DATADIR)|g' contrib/hosts/$$w >"$(DESTDIR)$(DATADIR)/hosts/$$w" && \
	    chmod 755 "$(DESTDIR)$(DATADIR)/hosts/$$w" || exit 1; \
	done
	sed 's|/usr/local/share/vorlan|$(DATADIR)|g' contrib/hosts/README.md >"$(DESTDIR)$(DATADIR)/hosts/README.md"
	chmod 644 "$(DESTDIR)$(DATADIR)/hosts/vorlan-door.sh" "$(DESTDIR)$(DATADIR)/hosts/README.md"

uninstall:
	rm -f "$(DESTDIR)$(BINDIR)/vorlan" "$(DESTDIR)$(MANDIR)/vorlan.1"
	rm -f "$(DESTDIR)$(DATADIR)/VORLHELP.TXT" "$(DESTDIR)$(DATADIR)/QVORLHLP.TXT"
	for f in vorlan-door.sh README.md $(HOST_WRAPPERS); do rm -f "$(DESTDIR)$(DATADIR)/hosts/$$f"; done
	-rmdir "$(DESTDIR)$(DATADIR)/hosts" "$(DESTDIR)$(DATADIR)"
