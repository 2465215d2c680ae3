# make run    install what is missing, build the programs, run cube_scene (PROGRAM=cube_field
#             for the other; SOFTWARE=1 for Mesa's software OpenGL 4.6 driver on your display)
# make test   install what is missing, build, run every test on private virtual displays
# make bench  install what is missing, build in Release, run the benchmarks
# make check  the test suite under ASan + UBSan, both programs under valgrind, clang-tidy, cppcheck
# make fresh-check  make run and make test in new Debian 12 and 13 roots (root only; not in CI)
# make reference-frames  draw the whole-frame tests' reference pictures anew (tests/frames/)
BUILD ?= build
PROGRAM ?= cube_scene
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench check sanitize memcheck static-checks fresh-check reference-frames clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what running needs: the programs, their data and the headless runner. With a
# display the program opens its window there; without one it runs headless and leaves a
# screenshot in the build directory. A display whose OpenGL stops below 4.6 (a virtual
# machine, X over SSH) can still show it through the software driver the headless run uses.
ifdef SOFTWARE
softwareGl = MESA_LOADER_DRIVER_OVERRIDE=zink LIBGL_ALWAYS_SOFTWARE=1
endif
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target cube_scene cube_field headless_run
ifdef DISPLAY
	@cd $(BUILD) && $(softwareGl) ./$(PROGRAM) || { status=$$?; [ $$status -ne 1 ] || [ -n "$(SOFTWARE)" ] || \
	  echo "make run: if $(PROGRAM) found no OpenGL 4.6 core context, try: make run SOFTWARE=1"; exit $$status; }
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

# Memory safety and static checks. The sanitized suite has a build of its own; valgrind
# runs the plain build's programs; the static checks keep their compile database apart.
SANITIZE_BUILD ?= $(BUILD)-sanitize
ANALYSIS_BUILD ?= $(BUILD)-analysis
check: sanitize memcheck static-checks

sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Release -DSANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest -j $(JOBS) --output-on-failure

memcheck: build
	cd $(BUILD) && ./memcheck_test

static-checks: deps
	JOBS=$(JOBS) bash scripts/static-checks.sh $(ANALYSIS_BUILD)

# The committed HEAD, cloned into root's home of minimal Debian roots made by debootstrap.
# RELEASES=trixie checks one.
fresh-check:
	bash scripts/fresh-check.sh $(RELEASES)

# After an intended change of the picture: the references the whole-frame tests compare
# with, drawn as the tests draw their frames. Look at them before committing them.
reference-frames: configure
	cmake --build $(BUILD) -j $(JOBS) --target make_reference_frames
	$(BUILD)/make_reference_frames tests/frames

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(ANALYSIS_BUILD) $(BENCH_BUILD)
