# Thin wrapper over CMake and ctest.
#   make demo   release build, converts every sample into out/
#   make test   sanitizer build (ASan + UBSan, -Werror), runs every test through ctest
#   make bench  release build, generates large inputs and prints the figures
#   make tsan   ThreadSanitizer build, runs the tests of the parts that format
#               or parse on several threads
#   make install-desktop PROGRAMS=<install root>/ntbin/ntx86
#               desktop entries of sysreport and envsetup for the user
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TEST_DIR ?= build/test
TSAN_DIR ?= build/tsan
# The tests of the parts that run threads (ctest names).
TSAN_TESTS ?= ordered_text|formatting_threads|CaseWriter|case_writer|number_text
RELEASE_DIR ?= build/release

.PHONY: all demo test tsan bench release clean format install-desktop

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

tsan:
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DKV_TSAN=ON -DKV_WERROR=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target casefile_tests gridport_tests kv42vux4_tests
	env -u DISPLAY -u WAYLAND_DISPLAY TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

bench: release
	bash scripts/run_each.sh bench $(RELEASE_DIR)/bin build/bench

install-desktop:
	@test -n "$(PROGRAMS)" || { echo "usage: make install-desktop PROGRAMS=<install root>/ntbin/ntx86" >&2; exit 2; }
	bash scripts/install_desktop_entries.sh "$(PROGRAMS)"

format:
	find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | xargs clang-format -i

clean:
	rm -rf build out
