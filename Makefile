# The two commands of README.md, and the CI's sanitizer build.
#   make run    builds and runs the app on the simulated device
#   make test   builds and runs every test
#   make fuzz FUZZER=json_fuzzer SECONDS=60   runs one libFuzzer target (docs/testing.md)
# Each installs missing Debian packages first (scripts/setup.sh).

BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
FUZZER ?= json_fuzzer
SECONDS ?= 60
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup build run test test-sanitize bench fuzz clean

setup:
	@scripts/setup.sh

$(BUILD_DIR)/build.ninja: CMakeLists.txt | setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: setup $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Runs the demo app bundle (built with the rest) for 35 s of app time on a
# virtual clock (one 30 s round of the demo game and its end), launched by a
# URL, against a local mediation service (`tamberwhisk serve-ads` on
# 127.0.0.1:8642 with demo/service, started before and stopped after the run
# by scripts/run-demo.sh); the scenario plays (taps through the page's
# game.tapAt), taps the banner, sends the app away and back, and closes the
# leaderboard; then it asks the page what it saw.
run: build
	scripts/run-demo.sh $(BUILD_DIR) --virtual-time --for 35 \
	  --open-url 'tamberwhisk://start?level=1' --scenario demo/service/scenario.json \
	  --eval 'document.title' --eval 'window.demoReport' \
	  --screenshot $(BUILD_DIR)/demo/screen.png

test: build
	ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure

test-sanitize: setup
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON -DTW_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD_DIR) -j $(JOBS) --output-on-failure

bench: build
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; \
	  if [ "$${b##*/}" = webkit_bench ] && [ -z "$$DISPLAY" ]; then xvfb-run -a $$b; else $$b; fi; done

# Seed inputs per fuzzer (read only); new finds go to $(FUZZ_BUILD_DIR)/corpus/<fuzzer>,
# crashing inputs to $(FUZZ_BUILD_DIR)/crashes/.
FUZZ_SEEDS_json_fuzzer = ../shared/testdata/json-test-suite/test_parsing
FUZZ_SEEDS_medley_config_fuzzer = ../shared/testdata/json-test-suite/test_parsing

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_FUZZERS=ON -DTW_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target $(FUZZER)
	mkdir -p $(FUZZ_BUILD_DIR)/corpus/$(FUZZER) $(FUZZ_BUILD_DIR)/crashes
	$(FUZZ_BUILD_DIR)/fuzz/$(FUZZER) -max_total_time=$(SECONDS) \
	  -artifact_prefix=$(FUZZ_BUILD_DIR)/crashes/$(FUZZER)- \
	  $(if $(wildcard fuzz/$(FUZZER).dict),-dict=fuzz/$(FUZZER).dict) \
	  $(FUZZ_BUILD_DIR)/corpus/$(FUZZER) $(wildcard $(FUZZ_SEEDS_$(FUZZER)))

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
