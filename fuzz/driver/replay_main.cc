// Stand-in for the libFuzzer driver when the build compiler has no libFuzzer:
// replays every file given (or every file of a folder given), then runs a
// bounded number of seeded mutations of them, so each target still gets a
// short, reproducible shake in the test suite.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> load_inputs(int argc, char** argv) {
    std::vector<std::vector<uint8_t>> inputs;
    auto add_file = [&](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!arg.empty() && arg[0] == '-') continue;  // libFuzzer flags are ignored here
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (auto& e : std::filesystem::recursive_directory_iterator(arg, ec))
                if (e.is_regular_file()) add_file(e.path());
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            add_file(arg);
        }
    }
    if (inputs.empty()) inputs.emplace_back();
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    auto inputs = load_inputs(argc, argv);
    for (auto& in : inputs) LLVMFuzzerTestOneInput(in.data(), in.size());

    std::mt19937 rng(12345);
    // A bounded shake: at most this many mutations, and no longer than a few
    // seconds, so that slow targets keep the test suite short.
    const int max_rounds = 20000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int rounds = 0;
    for (; rounds < max_rounds && std::chrono::steady_clock::now() < deadline; ++rounds) {
        std::vector<uint8_t> buf = inputs[rng() % inputs.size()];
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 5) {
                case 0:  // flip a byte
                    if (!buf.empty()) buf[rng() % buf.size()] = static_cast<uint8_t>(rng());
                    break;
                case 1:  // insert a byte
                    buf.insert(buf.begin() + (buf.empty() ? 0 : rng() % (buf.size() + 1)),
                               static_cast<uint8_t>(rng()));
                    break;
                case 2:  // cut
                    if (!buf.empty()) buf.resize(rng() % buf.size());
                    break;
                case 3:  // interesting values
                    if (!buf.empty()) {
                        static const uint8_t vals[] = {0, 1, 0x7f, 0x80, 0xff, '\n', '"', ';', '\\', '.'};
                        buf[rng() % buf.size()] = vals[rng() % sizeof vals];
                    }
                    break;
                default: {  // duplicate a slice
                    if (buf.size() > 1 && buf.size() < (1u << 16)) {
                        size_t a = rng() % buf.size(), n = 1 + rng() % (buf.size() - a);
                        std::vector<uint8_t> slice(buf.begin() + a, buf.begin() + a + n);
                        buf.insert(buf.begin() + rng() % (buf.size() + 1), slice.begin(), slice.end());
                    }
                }
            }
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("replayed %zu inputs and %d mutations\n", inputs.size(), rounds);
    return 0;
}
