# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
HOME_RUN ?= $(CURDIR)/$(BUILD)/home

.PHONY: setup configure build build-programa run test bench clean

setup:
	scripts/setup

configure: setup
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi

# Every target: the program, its tools, the tests and the benchmarks.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what the program needs to run: itself, its tools and libraries.
build-programa: configure
	cmake --build $(BUILD) -j $(JOBS) --target programa

# Prepares the program folder (database from resources/ when missing) and starts
# the program on the embedded engine. The folder reaches both through the
# environment, so that no shell reads its name (quotes, blanks, "$(").
run: private export VEKOFFLINE_HOME = $(HOME_RUN)
run: build-programa
	$(BUILD)/bin/vekdbcreate --if-missing -- "$$VEKOFFLINE_HOME/Dados/VEKOFFLINE.GDB"
	$(BUILD)/bin/VEKOFFLINE

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bin/bench_startup
	$(BUILD)/bin/bench_claim
	$(BUILD)/bin/bench_backup 2000
	$(BUILD)/bin/bench_backup 20000
	$(BUILD)/bin/bench_backup 100000
	$(BUILD)/bin/bench_issue
	$(BUILD)/bin/bench_janelas 10000
	$(BUILD)/bin/bench_janelas 100000
	$(BUILD)/bin/bench_limpeza

clean:
	rm -rf $(BUILD)
