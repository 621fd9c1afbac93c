# The two set-up commands are `make demo` and `make test`; both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= Develop
PYTHON ?= python3
JOBS ?= $(shell nproc)

.PHONY: deps build test test-cpp test-python demo bench measure tsan asan stress-exit stand-ins live-stand-ins clean

deps:
	@scripts/install-deps.sh

# The build compiles the benchmarks too (against the system's Google Benchmark), so that one that no longer builds
# fails `make test`; ctest runs each C++ benchmark once, briefly, failing on a benchmark's error (label "bench"), and
# the Python tests run each Python benchmark once at a tiny size (tests/python/test_benchmarks.py).
BUILD_OPTIONS = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKESTRELON_BUILD_BENCH=ON
build: deps
	@scripts/build.sh "$(BUILD_DIR)" $(BUILD_OPTIONS)

# The C++ and the Python tests run side by side: both mostly wait (on stand-ins, timers, child processes), and each
# suite's output is printed whole once it ends.
test: build
	@$(MAKE) --no-print-directory -j2 --output-sync=target test-cpp test-python

test-cpp:
	ctest --test-dir "$(BUILD_DIR)" --output-on-failure -j$(JOBS) --timeout 300

test-python:
	PYTHONPATH="$(CURDIR)/$(BUILD_DIR)/python" $(PYTHON) -m pytest tests/python -q

demo: build
	@PYTHONPATH="$(CURDIR)/$(BUILD_DIR)/python" scripts/demo.sh

# Google Benchmark is built in Release from Debian's source once (the system's library is a build without NDEBUG);
# the system's is used when that cannot be done.
bench: deps
	@benchmark_dir=$$(scripts/build-google-benchmark.sh build-bench/google-benchmark) || { \
		echo "bench: Google Benchmark could not be built in Release; the system's library is used" >&2; benchmark_dir=; }; \
	scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DKESTRELON_BUILD_BENCH=ON -DKESTRELON_BUILD_TESTS=OFF \
		$${benchmark_dir:+-Dbenchmark_DIR=$$benchmark_dir}
	@scripts/bench.sh build-bench

# A cold build and test run in a new directory with ccache off (scripts/measure-build.sh): the CPU seconds of
# compiling, linking and testing, the wall time with JOBS jobs, and the slowest units by CPU.
MEASURE_DIR ?= build-measure
measure: deps
	JOBS=$(JOBS) scripts/measure-build.sh "$(MEASURE_DIR)" $(BUILD_OPTIONS)

# The parallel jobs of the sanitizer builds and their test runs: JOBS when given, else as many as the memory available
# takes at SANITIZER_JOB_MB each (an AddressSanitizer compile takes about 2 GB), no more than the cores.
SANITIZER_JOB_MB ?= 2048
SANITIZER_JOBS = $(if $(filter command line environment,$(origin JOBS)),$(JOBS),$(shell scripts/jobs-by-memory.sh $(SANITIZER_JOB_MB)))

# Every C++ test built with ThreadSanitizer and run under it (slow; not part of `make test`). -O1 with line tables
# keeps the build and the runs bearable; a test with a report fails (exit code 66) after its run.
TSAN_DIR ?= build-tsan
# Left out: the management service's tests. Debian's libprotobuf is not built with ThreadSanitizer, and its headers
# change the layout of its containers when compiled with it, so those tests crash inside protobuf under TSan only.
TSAN_LEFT_OUT ?= ^Management
tsan: deps
	cmake -S . -B "$(TSAN_DIR)" -G Ninja -DPython_EXECUTABLE="$$(command -v $(PYTHON))" -DKESTRELON_TSAN=ON \
		-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" >/dev/null
	cmake --build "$(TSAN_DIR)" -j$(SANITIZER_JOBS) --target cpp_tests
	TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$(CURDIR)/tests/cpp/tsan_suppressions.txt" \
		ctest --test-dir "$(TSAN_DIR)" --output-on-failure -j$(SANITIZER_JOBS) --timeout 900 -E "$(TSAN_LEFT_OUT)"

# Every C++ test built with AddressSanitizer and UndefinedBehaviorSanitizer and run under them (slow; not part of
# `make test`): memory errors, undefined behaviour, and leaks left when the program has ended. LeakSanitizer's
# suppressions (tests/cpp/lsan_suppressions.txt) cover only third-party libraries' own leaks, each with its reason.
ASAN_DIR ?= build-asan
asan: deps
	cmake -S . -B "$(ASAN_DIR)" -G Ninja -DPython_EXECUTABLE="$$(command -v $(PYTHON))" -DKESTRELON_ASAN=ON \
		-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" >/dev/null
	cmake --build "$(ASAN_DIR)" -j$(SANITIZER_JOBS) --target cpp_tests
	ASAN_OPTIONS="detect_leaks=1 check_initialization_order=1 strict_init_order=1" \
	LSAN_OPTIONS="suppressions=$(CURDIR)/tests/cpp/lsan_suppressions.txt print_suppressions=0" \
	UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
		ctest --test-dir "$(ASAN_DIR)" --output-on-failure -j$(SANITIZER_JOBS) --timeout 900

# The C++ test programs that open connections, each started and ended STRESS_RUNS times, 8 at once, beside a CPU
# load (scripts/stress_exit.py); any run that does not end clean is reported. Not part of `make test`.
STRESS_RUNS ?= 300
stress-exit: build
	$(PYTHON) scripts/stress_exit.py "$(BUILD_DIR)" --runs $(STRESS_RUNS)

# Both local stand-ins (market data on port 18080, Bybit's instrument list over TLS on 18443, trusted through a
# generated test CA) in the foreground until Ctrl-C, a SIGINT to make alone, or a SIGTERM to make (how a script stops a
# make it started in the background, where SIGINT is ignored): the stand-ins watch the make that runs them, `$$PPID` of
# the recipe's shell. Prints the `export` lines for the shell that runs a strategy.
MARKET_DATA_PORT ?= 18080
BYBIT_PORT ?= 18443
stand-ins: deps
	@$(PYTHON) tests/fakes/stand_ins.py --market-data-port $(MARKET_DATA_PORT) --bybit-port $(BYBIT_PORT) \
		--ca-dir "$(CURDIR)/$(BUILD_DIR)/stand-ins" --make-pid $$PPID

# The stand-ins of a live session besides (tests/fakes/stand_ins.py --live): the build's Bybit stand-ins (signed REST
# API and private stream), the management service and an identity provider's token of a follower's user; prints
# every variable a LiveTestnet or Live run and a follower need, and writes the keys files into build/stand-ins. Only
# the market-data stand-in's port is chosen (MARKET_DATA_PORT); the others are free ones.
live-stand-ins: build
	@KESTRELON_BYBIT_STAND_INS="$(CURDIR)/$(BUILD_DIR)/tests/cpp/bybit_stand_ins" $(PYTHON) tests/fakes/stand_ins.py \
		--live --market-data-port $(MARKET_DATA_PORT) --ca-dir "$(CURDIR)/$(BUILD_DIR)/stand-ins" --make-pid $$PPID

clean:
	rm -rf "$(BUILD_DIR)" "$(MEASURE_DIR)" build-bench build-tsan build-asan
