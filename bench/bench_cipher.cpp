// The store cipher's keystream over a 1 MB working copy, beside memcpy of the same buffer, and
// each of its lane forms alone.
#include "store/CipherKey.h"
#include "store/KeystreamLanes.h"
#include "store/StoreCipher.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWorkingCopyBytes = 1024 * 1024;

std::vector<unsigned char> workingCopy() {
    std::vector<unsigned char> bytes(kWorkingCopyBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>("[Web]\nSN1=example\n"[i % 18]);
    return bytes;
}

void BM_MemcpyBaseline(benchmark::State& state) {
    const std::vector<unsigned char> source = workingCopy();
    std::vector<unsigned char> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_MemcpyBaseline);

// The argument is the key character's code; the build's own key is run as well.
void BM_Keystream(benchmark::State& state) {
    std::vector<unsigned char> bytes = workingCopy();
    const std::string key = state.range(0) < 0 ? std::string(tessarind::store::kCipherKey)
                                               : std::string(1, static_cast<char>(state.range(0)));
    for (auto _ : state) {
        tessarind::store::applyStoreKeystream(bytes, key);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Keystream)->ArgName("key_code")->Arg(1)->Arg(255)->Arg(-1);

// Each lane form of the build's one-character key: 0 words, 1 256-bit, 2 512-bit vectors.
void BM_LaneForm(benchmark::State& state) {
    const auto form = static_cast<tessarind::store::LaneForm>(state.range(0));
    if (!tessarind::store::runsHere(form)) {
        state.SkipWithError("this processor has no such vectors");
        return;
    }
    std::vector<unsigned char> bytes = workingCopy();
    const auto step = tessarind::store::KeystreamGenerator::Jump::ofSteps(
        1 + 2ULL * static_cast<unsigned char>(tessarind::store::kCipherKey[0]));
    for (auto _ : state) {
        tessarind::store::applyLaneKeystream(form, bytes, 0x853c49e6748fea9bULL, step);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LaneForm)->ArgName("form")->Arg(0)->Arg(1)->Arg(2);

} // namespace

BENCHMARK_MAIN();
