# Two entry points: `make run` and `make test`. Both install what is missing,
# configure, build and lay out the default working folder first.
BUILD ?= build
JOBS  ?= $(shell nproc)
RUN   ?= run

.PHONY: all deps configure build workdir run test bench clean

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

clean:
	rm -rf $(BUILD) $(RUN)
