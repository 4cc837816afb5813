BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30

.PHONY: deps configure build test sanitize fuzz ci run clean

deps:
	@./scripts/install-deps.sh

# ccache (installed with the other dependencies) spares a build what an earlier one
# compiled already: the second full build of CI, and every run after the first.
CCACHE_LAUNCHER = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CCACHE_LAUNCHER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: deps
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, with
# assertions on, in a folder of its own; any report fails the run. Leak reports are
# off: Qt and fontconfig keep process-long allocations that are no fault of ours.
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALOMIR_SANITIZE=ON -DTALOMIR_BENCH=OFF \
	  $(CCACHE_LAUNCHER) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0:detect_stack_use_after_return=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

# Fuzz programs (libFuzzer with clang, else a bounded random loop): first every
# saved input of the corpus (a failure fails the run), then FUZZ_SECONDS of new
# inputs each (a new finding is shown and kept in the build folder for a test).
fuzz: deps
	@cmake -S tests/fuzz -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $$(command -v clang++ >/dev/null && echo -DCMAKE_CXX_COMPILER=clang++) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; for f in expression picture ini; do \
	  echo "fuzz_$$f"; \
	  $(FUZZ_BUILD)/fuzz_$$f tests/fuzz/corpus/$$f/* >/dev/null 2>&1 || $(FUZZ_BUILD)/fuzz_$$f tests/fuzz/corpus/$$f/*; \
	  mkdir -p $(FUZZ_BUILD)/corpus-$$f; \
	  $(FUZZ_BUILD)/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=0 \
	    -artifact_prefix=$(FUZZ_BUILD)/crash-$$f- $(FUZZ_BUILD)/corpus-$$f tests/fuzz/corpus/$$f 2>$(FUZZ_BUILD)/fuzz_$$f.log \
	    || { tail -n 60 $(FUZZ_BUILD)/fuzz_$$f.log; echo "fuzz_$$f: new finding kept in $(FUZZ_BUILD) (the saved corpus passed)"; }; \
	done

ci: test sanitize fuzz

# Only the program and the collation extension for the sqlite3 tool: the tests and
# benchmarks build with `make test` / `make build`.
run: deps
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target talomir talomir_es talomir-estacion
	mkdir -p var/datos
	cd var/datos && ../../$(BUILD)/talomir

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
