# make        install what building the programs needs, build them, name the other targets
# make run    install what is missing, build the programs, run cube_scene (PROGRAM=cube_field
#             for the other; SOFTWARE=1 for Mesa's software OpenGL 4.6 driver on your display)
# make test   install what the tests need too, build everything, run every test on private
#             virtual displays
# make bench  install what is missing, build in Release, run the benchmarks
# make bench-instructions  the drawing thread's instructions a frame of both programs
#             under valgrind's callgrind, against the required-work floor (docs/performance.md)
# make check  the test suite under ASan + UBSan, both programs under valgrind, clang-tidy, cppcheck,
#             the fuzz run and the format check
# make format  lay our C++ sources out as .clang-format says (make format-check names the files
#             that differ)
# make fresh-check  every command above in new Debian 12 and 13 roots (root only; not in CI)
# make reference-frames  draw the whole-frame tests' reference pictures anew (tests/frames/)
# make clean  remove the build directories and the set-up checks' logs
BUILD ?= build
PROGRAM ?= cube_scene
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Ninja for a build directory made now: it compiles each file as soon as the headers it
# includes exist, where make waits for whole libraries. A directory keeps its generator.
CMAKE_GENERATOR ?= Ninja
export CMAKE_GENERATOR

# Each command installs the packages its own steps need (scripts/install-deps.sh).
deps = bash scripts/install-deps.sh
configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
# A build directory that make or make run starts leaves the tests out, and so needs none of
# their packages; make test turns them on, and later runs keep them.
withoutTests = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTS=OFF)

.PHONY: all programs build run test bench bench-instructions check sanitize memcheck static-checks fuzz format format-check fresh-check reference-frames clean

all: programs
	@echo "make: built cube_scene and cube_field in $(BUILD)/; make run shows one (PROGRAM=cube_field for the other)"
	@echo "make test runs the tests; make check the sanitized tests, valgrind and static analysis; make bench the benchmarks"
	@echo "make clean removes the build folders; make fresh-check tries these commands in new Debian roots; make reference-frames redraws the tests' references"

# Only what running needs: the programs, their data, the headless runner and the display
# probe; make run narrows it to what its run needs.
programTargets = programs
programs:
	@$(deps) run
	$(configure) $(withoutTests)
	cmake --build $(BUILD) -j $(JOBS) --target $(programTargets)

# Everything the build directory holds, the tests included.
build:
	@$(deps) test
	$(configure) -DBUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# With a display the program opens its window there (scripts/run-on-display.sh); without one
# it runs headless and leaves a screenshot in the build directory. Built for it: the program
# and its data, and the headless runner, or on a display with SOFTWARE=1 the display probe.
run: programTargets = $(PROGRAM) $(if $(DISPLAY),$(if $(SOFTWARE),display_probe),headless_run)
run: programs
ifdef DISPLAY
	@bash scripts/run-on-display.sh $(BUILD) $(PROGRAM)
else
	$(BUILD)/headless_run $(PROGRAM)
endif

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

# Release build of its own with the benchmarks; they start their own virtual X server.
BENCH_BUILD ?= build-bench
benchConfigure = cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTS=OFF $(CMAKE_FLAGS)
bench:
	@$(deps) bench
	$(benchConfigure)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target cubes_bench
	cd $(BENCH_BUILD) && ./cubes_bench

# In the same build: a count, not a time, so it fails on a missed goal. valgrind makes it
# slow (about a minute), so it is not part of make bench; it comes with make check's packages.
bench-instructions:
	@$(deps) check
	$(benchConfigure)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target frame_instructions
	cd $(BENCH_BUILD) && ./frame_instructions

# Memory safety and static checks. The sanitized suite has a build of its own; valgrind
# runs the plain build's programs; the static checks keep their compile database apart.
SANITIZE_BUILD ?= $(BUILD)-sanitize
ANALYSIS_BUILD ?= $(BUILD)-analysis
check: format-check sanitize memcheck static-checks fuzz

sanitize:
	@$(deps) test
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Release -DSANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest -j $(JOBS) --output-on-failure

# valgrind runs a program's threads one at a time, so the two programs' runs go side by side.
memcheck: build
	@$(deps) check
	cd $(BUILD) && { GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=0 ./memcheck_test & \
	  GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 ./memcheck_test; second=$$?; wait $$! && exit $$second; }

# First the script's own test, on a tree of a few lines with planted findings: it needs the
# same tools, which make test does not install.
static-checks:
	@$(deps) check
	@bash tests/static_checks_test.sh
	JOBS=$(JOBS) bash scripts/static-checks.sh $(ANALYSIS_BUILD)

# clang-format over our C++ sources (scripts/format.sh): the check first, as it takes seconds.
format-check:
	@$(deps) format
	@bash scripts/format.sh check

format:
	@$(deps) format
	@bash scripts/format.sh apply

# The data files' fuzz target, built by clang with libFuzzer, ASan and UBSan in a build of
# its own; first the committed seeds are replayed there against their verdicts (each
# seed's line in seed_replay.log, shown when one fails), then the target runs for
# FUZZ_SECONDS from them; what it adds to the corpus and any input that fails stay in the
# build directory. The decoder sets aside the room a damaged
# PNG chunk claims (up to 2 GiB) before it finds the data missing, and touches none of it:
# what the run judges is resident memory.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 20
fuzz:
	@$(deps) check
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	cd $(FUZZ_BUILD) && { ./replay_fuzz_seeds $(CURDIR)/fuzz/corpus $(CURDIR)/fuzz/seed_verdicts.txt >seed_replay.log && \
	  tail -n 1 seed_replay.log; } || { cat seed_replay.log; exit 1; }
	mkdir -p $(FUZZ_BUILD)/corpus
	cd $(FUZZ_BUILD) && ./data_files_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -malloc_limit_mb=8192 -print_final_stats=1 \
	  corpus $(CURDIR)/fuzz/corpus

# The committed HEAD, cloned into root's home of minimal Debian roots made by debootstrap.
# RELEASES=trixie checks one.
fresh-check:
	bash scripts/fresh-check.sh $(RELEASES)

# After an intended change of the picture: the references the whole-frame tests compare
# with, drawn as the tests draw their frames. Look at them before committing them.
reference-frames: build
	$(BUILD)/make_reference_frames tests/frames

# The build directories, and the logs of the two set-up checks (scripts/fresh-check.sh,
# scripts/umask-and-interrupt-check.sh).
clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(ANALYSIS_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) build-fresh-check build-umask-check
