// Throughput of the small codecs: SHA-256 of a map-sized bank, MD5 and
// CRC-32 of texts, RC4 of a stored login, the shared random table.
#include <benchmark/benchmark.h>

#include "core/digest.h"
#include "core/random_table.h"
#include "core/rc4.h"
#include "core/utf8.h"

namespace {

void BM_ChecksumBank(benchmark::State& state) {
    zk::Bank bank(static_cast<size_t>(state.range(0)));
    // The cast keeps the low byte, so i = 37 gives 259 and stores 3; as 7 is odd, the pattern runs
    // through all 256 byte values before it repeats.
    for (size_t i = 0; i < bank.size(); ++i) bank.data()[i] = static_cast<uint8_t>(i * 7);
    // Nothing else reads the digest; without DoNotOptimize the compiler could drop the work being
    // timed.
    for (auto _ : state) benchmark::DoNotOptimize(zk::ChecksumBank(bank));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChecksumBank)->Arg(64 << 10)->Arg(1 << 20);

void BM_Md5(benchmark::State& state) {
    zk::String text(static_cast<size_t>(state.range(0)), u'a');
    for (auto _ : state) benchmark::DoNotOptimize(zk::md5(text));
    // Counts one byte per character of the text, so the rate is really characters per second.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(64)->Arg(64 << 10);

void BM_Crc32(benchmark::State& state) {
    zk::String text(static_cast<size_t>(state.range(0)), u'a');
    for (auto _ : state) benchmark::DoNotOptimize(zk::crc32_string(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(64 << 10);

void BM_RC4(benchmark::State& state) {
    zk::String text(64, u'p');
    // RC4 sets up its 256-entry state from the key on each call, which outweighs the 64 characters
    // encrypted here.
    for (auto _ : state) benchmark::DoNotOptimize(zk::RC4(text, u"machine-key"));
}
BENCHMARK(BM_RC4);

void BM_GenerateSeed(benchmark::State& state) {
    int32_t seed = 1;
    // A new seed each time, so no iteration can reuse the table of the one before.
    for (auto _ : state) zk::TRandom::GenerateSeed(seed++);
}
BENCHMARK(BM_GenerateSeed);

void BM_StringToUTF8(benchmark::State& state) {
    zk::String text = u"UTF-8:";
    for (int i = 0; i < 30; ++i) text += u"xE2x82xAC";
    // The text is built ahead of the loop, so only the conversion is timed.
    for (auto _ : state) benchmark::DoNotOptimize(zk::UTF8ToNative::StringToUTF8(text));
}
BENCHMARK(BM_StringToUTF8);

}  // namespace
