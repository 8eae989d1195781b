# Two entry points: `make run` and `make test`. Both install what is missing,
# configure, build and lay out the default working folder first.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS  ?= $(shell nproc)
RUN   ?= run

# ccache, when present, compiles every build folder.
LAUNCHER = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

.PHONY: all deps configure build server workdir run test test-sanitize bench fuzz clean

all: build

deps:
	@bash tools/setup-deps.sh

$(BUILD)/build.ninja:
	@$(MAKE) --no-print-directory configure

# WERROR=ON (as CI sets it) turns every compiler warning into an error.
WERROR ?= OFF
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_WERROR=$(WERROR) $(LAUNCHER)

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

# Only what `make run` starts: the server and the data packages it loads.
server: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS) --target zentrik-dedicated data_packages

workdir: server
	@bash tools/make-workdir.sh $(BUILD) $(RUN)

run: workdir
	@cd $(RUN) && exec ../$(BUILD)/zentrik-dedicated -offline

test: build workdir
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The whole suite built with AddressSanitizer (leak checks on) and
# UndefinedBehaviorSanitizer in its own folder; lightly optimised, with line
# tables only for debug information (all a sanitizer report's stack needs) and
# without the benchmarks, so it stays quick to build. Built with clang while
# `build` uses the default compiler (GCC), so CI sees both compilers' errors.
SANITIZE_CC  ?= clang
SANITIZE_CXX ?= clang++
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=$(SANITIZE_CC) -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DZK_WERROR=$(WERROR) \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DZK_SANITIZE=ON -DZK_BENCH=OFF $(LAUNCHER)
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b" --benchmark_min_time=0.2; done

# Coverage-guided fuzzing with libFuzzer (clang), FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_FUZZ=ON -DZK_BENCH=OFF $(LAUNCHER)
	@cmake --build build-fuzz -j $(JOBS)
	@# Absolute folders: some targets work in a temporary folder of their own.
	@# Every target runs even when one fails; the failed ones are named at the end.
	@failed=; for f in $(CURDIR)/build-fuzz/fuzz/*_fuzz; do n=$$(basename $$f _fuzz); \
	  out=$(CURDIR)/build-fuzz/corpus/$$n; mkdir -p $$out $(CURDIR)/build-fuzz/crashes; echo "== $$n"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(CURDIR)/build-fuzz/crashes/$$n- \
	    $$out $(CURDIR)/fuzz/corpus/$$n || failed="$$failed $$n"; done; \
	  if [ -n "$$failed" ]; then echo "fuzz targets failed:$$failed"; exit 1; fi; echo "fuzz targets: all passed"

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz $(RUN)
