# Front door: `make demo` and `make test` set up what is missing, build and run.
JOBS ?= $(shell nproc)
BUILD := build
NATIVE := $(BUILD)/native
NATIVE_CXX := $(shell command -v clang++ >/dev/null 2>&1 && echo clang++ || echo g++)
NATIVE_CC := $(shell command -v clang >/dev/null 2>&1 && echo clang || echo gcc)

.PHONY: all setup build build-win build-native test demo install install-lv2 fuzz clean

all: build

setup:
	@tools/setup.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null

$(NATIVE)/CMakeCache.txt:
	cmake -S . -B $(NATIVE) -DCMAKE_CXX_COMPILER=$(NATIVE_CXX) -DCMAKE_C_COMPILER=$(NATIVE_CC) >/dev/null

build-win: $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS)

build-native: $(NATIVE)/CMakeCache.txt
	@cmake --build $(NATIVE) -j $(JOBS)

build: build-win build-native

test: setup
	@$(MAKE) --no-print-directory build
	@tools/run-tests.sh

demo: setup
	@$(MAKE) --no-print-directory build-win
	@tools/demo.sh

# Every fuzz target side by side for FUZZ_SECONDS each (see tools/fuzz.sh).
FUZZ_SECONDS ?= 60
fuzz:
	@$(MAKE) --no-print-directory build-native
	@tools/fuzz.sh $(FUZZ_SECONDS)

# Installs the companion libraries and fonts into a Wine prefix (default: the build's own).
install: build-win
	@tools/install-prefix.sh $(WINEPREFIX)

# Installs the LV2 bundle (built in the native tree) into LV2_DIR (default: ~/.lv2).
LV2_DIR ?= $(HOME)/.lv2
install-lv2: $(NATIVE)/CMakeCache.txt
	@tools/install-lv2.sh "$(LV2_DIR)"

clean:
	rm -rf $(BUILD)
