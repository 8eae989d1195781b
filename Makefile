# Two entry points: `make run` and `make test`. Both install what is missing,
# configure, build and lay out the default working folder first.
BUILD ?= build
JOBS  ?= $(shell nproc)
RUN   ?= run

.PHONY: all deps configure build workdir run test bench fuzz clean

all: build

deps:
	@bash tools/setup-deps.sh

$(BUILD)/build.ninja:
	@$(MAKE) --no-print-directory configure

configure: deps
	@launcher=""; if command -v ccache >/dev/null 2>&1; then launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"; fi; \
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $$launcher

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

workdir: build
	@bash tools/make-workdir.sh $(BUILD) $(RUN)

run: workdir
	@cd $(RUN) && exec ../$(BUILD)/zentrik-dedicated -offline

test: workdir
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b" --benchmark_min_time=0.2; done

# Coverage-guided fuzzing with libFuzzer (clang), FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_FUZZ=ON
	@cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz/*_fuzz; do n=$$(basename $$f _fuzz); mkdir -p build-fuzz/corpus/$$n; \
	  $$f -max_total_time=$(FUZZ_SECONDS) build-fuzz/corpus/$$n fuzz/corpus/$$n || exit 1; done

clean:
	rm -rf $(BUILD) $(RUN)
