# Thin wrapper over CMake and ctest.
#   make demo   release build, converts every sample into out/
#   make test   sanitizer build (ASan + UBSan, -Werror), runs every test through ctest
#   make bench  release build, generates large inputs and prints the figures
#   make tsan   ThreadSanitizer build, runs the tests labelled "threads": every
#               test program that links the piece runner (CMakeLists.txt)
#   make windows  cross-builds the programs and the Windows tests (mingw-w64)
#                 into build/windows/bin
#   make test-windows  the Windows tests under Wine (skipped, saying why,
#                 without wine64 or the cross compiler)
#   make fuzz   clang fuzz build, runs every fuzz target FUZZ_SECONDS each,
#               FUZZ_JOBS at a time (FUZZ_TARGETS names a subset); fuzz/README.md
#   make install-desktop PROGRAMS=<install root>/ntbin/ntx86
#               desktop entries of sysreport and envsetup for the user
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The build shows what it compiles, its warnings and errors, but not the
# directory lines of the nested makes that CMake's makefiles run (the flag
# reaches them through MAKEFLAGS).
MAKEFLAGS += --no-print-directory
TEST_DIR ?= build/test
TSAN_DIR ?= build/tsan
RELEASE_DIR ?= build/release
WINDOWS_DIR ?= build/windows
FUZZ_DIR ?= build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4

.PHONY: all demo test tsan bench fuzz release clean format install-desktop windows test-windows

all: release

release:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

demo: release
	# The demo shows the messages of the windowed programs as text.
	env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/run_each.sh demo $(RELEASE_DIR)/bin out

test:
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	# The tests run outside any graphical session, so that the programs show
	# their messages as text; the desktop tests start an X server of their own.
	env -u DISPLAY -u WAYLAND_DISPLAY \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)
	# The Windows build under Wine, compared with the Linux programs just
	# built; skipped with a message where wine64 or mingw-w64 is missing.
	bash scripts/windows_tests.sh $(WINDOWS_DIR) $(TEST_DIR)/bin

test-windows: release
	bash scripts/windows_tests.sh $(WINDOWS_DIR) $(RELEASE_DIR)/bin

windows:
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=ON
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

tsan:
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DKV_TSAN=ON -DKV_WERROR=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	env -u DISPLAY -u WAYLAND_DISPLAY TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -L threads

bench: release
	bash scripts/run_each.sh bench $(RELEASE_DIR)/bin build/bench

fuzz:
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target kv_fuzz
	bash fuzz/run_fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

install-desktop:
	@test -n "$(PROGRAMS)" || { echo "usage: make install-desktop PROGRAMS=<install root>/ntbin/ntx86" >&2; exit 2; }
	bash scripts/install_desktop_entries.sh "$(PROGRAMS)"

format:
	find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | xargs clang-format -i

clean:
	rm -rf build out
