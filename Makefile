# The two everyday commands:
#   make run   installs what is missing, builds and starts Tidewick
#   make test  installs what is missing, builds and runs every test
#   make format rewrites the C++ sources with clang-format (.clang-format)
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench startup-bench format clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tidewick
	bash scripts/run.sh $(BUILD_DIR)/src/host/tidewick

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	bash scripts/bench.sh $(BUILD_DIR)

startup-bench: build
	bash scripts/startup-bench.sh $(BUILD_DIR)

format:
	find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD_DIR)
