# make run    install what is missing, build, run cube_scene (PROGRAM=cube_field for the other)
# make test   install what is missing, build, run every test on private virtual displays
# make bench  install what is missing, build in Release, run the benchmarks
BUILD ?= build
PROGRAM ?= cube_scene
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps build run test bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# With a display the program opens its window there; without one it runs headless and
# leaves a screenshot in the build directory.
run: build
ifdef DISPLAY
	cd $(BUILD) && ./$(PROGRAM)
else
	$(BUILD)/headless_run $(PROGRAM)
endif

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

# Release build of its own with the benchmarks; they start their own virtual X server.
BENCH_BUILD ?= build-bench
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target cubes_bench
	cd $(BENCH_BUILD) && ./cubes_bench

clean:
	rm -rf $(BUILD)
