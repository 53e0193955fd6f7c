// One commit, from the first key write until the encryptor has exited, and the encryptor alone
// on a working copy already on disk, each measured in turn with the physical floor of the same
// store's bytes (PhysicalFloor.h) in the same folder.
//
// BM_Commit/web             10,000 web-site records (about 1.6 MB)
// BM_Commit/every           10,000 records in every category (about 5.6 MB)
// BM_EncryptorAlone/<store> the encryptor started on the working copy
// BM_WriteOneKey/<store>    the first half of a commit alone: one key written
// BM_FloorStaticChild       start and end of the do-nothing child
// BM_FloorDurableReplace/<store>  write, flush, rename and flush the folder, same bytes
#include "FloorReport.h"
#include "SampleStores.h"
#include "platform/ProcessLauncher.h"
#include "records/ProfileAccess.h"
#include "store/Store.h"
#include "support/TestProgramFolder.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using tessarind::testing::TestProgramFolder;

constexpr int kRecords = 10000;

// The sample stores by the benchmarks' argument: 0 web-site records only, 1 every category.
const std::string& sampleStore(std::int64_t which) {
    static const std::string web = tessarind::bench::storeWithWebRecords(kRecords);
    static const std::string every = tessarind::bench::storeWithEveryCategory(kRecords);
    return which == 0 ? web : every;
}

void BM_Commit(benchmark::State& state) {
    TestProgramFolder folder;
    folder.writeStore(sampleStore(state.range(0)));
    tessarind::store::Store store(folder.path());
    if (store.open() != tessarind::store::OpenOutcome::Opened) {
        state.SkipWithError("the store did not open");
        return;
    }
    tessarind::records::ProfileAccess profile(store.workingCopyPath());
    tessarind::bench::PhysicalFloor floor(folder.path());
    const std::string storeBytes = folder.read("Tessarind.ini");
    tessarind::bench::AlternatingMeasure& measure = tessarind::bench::AlternatingMeasures::named(
        state.range(0) == 0 ? "commit at 10,000 web-site records"
                            : "commit at 10,000 records in every category",
        1.5);
    int change = 0;
    for (auto _ : state) {
        const auto committed = tessarind::bench::secondsOf([&] {
            return profile.WriteProfileValue("Web", "NC1", "changed " + std::to_string(++change)) &&
                   store.commit() && store.waitForCommit();
        });
        const auto floored = floor.measure(storeBytes);
        if (!committed || !floored) {
            state.SkipWithError("the commit or its floor failed");
            break;
        }
        state.SetIterationTime(*committed);
        measure.add(*committed, *floored);
    }
    state.counters["store_bytes"] =
        static_cast<double>(std::filesystem::file_size(folder.file("Tessarind.ini")));
    store.close();
}

void BM_EncryptorAlone(benchmark::State& state) {
    TestProgramFolder folder;
    std::filesystem::rename(folder.file("Tessarind.dat"), folder.file("Varnox.exe"));
    const std::string& bytes = sampleStore(state.range(0));
    folder.write("Tessarind.tmp", bytes);
    tessarind::bench::PhysicalFloor floor(folder.path());
    const bool large = bytes.size() >= 5'000'000;
    tessarind::bench::AlternatingMeasure& measure = tessarind::bench::AlternatingMeasures::named(
        "encryptor alone at " + std::to_string(bytes.size()) + " bytes", large ? 1.15 : 1.3);
    for (auto _ : state) {
        const auto encrypted = tessarind::bench::secondsOf([&] {
            return tessarind::platform::startProgram(folder.file("Varnox.exe")).waitForSuccess();
        });
        const auto floored = floor.measure(bytes);
        if (!encrypted || !floored) {
            state.SkipWithError("the encryptor or its floor failed");
            break;
        }
        state.SetIterationTime(*encrypted);
        measure.add(*encrypted, *floored);
    }
}

void BM_WriteOneKey(benchmark::State& state) {
    TestProgramFolder folder;
    folder.write("Tessarind.tmp", sampleStore(state.range(0)));
    tessarind::records::ProfileAccess profile(folder.file("Tessarind.tmp"));
    int change = 0;
    for (auto _ : state)
        profile.WriteProfileValue("Web", "NC1", "changed " + std::to_string(++change));
}

// The floor's two parts alone, for seeing where it goes.
void BM_FloorStaticChild(benchmark::State& state) {
    TestProgramFolder folder;
    const tessarind::bench::PhysicalFloor floor(folder.path());
    for (auto _ : state) {
        const auto seconds = floor.measureChild();
        if (!seconds) {
            state.SkipWithError("the do-nothing child failed");
            break;
        }
        state.SetIterationTime(*seconds);
    }
}

void BM_FloorDurableReplace(benchmark::State& state) {
    TestProgramFolder folder;
    tessarind::bench::PhysicalFloor floor(folder.path());
    const std::string& bytes = sampleStore(state.range(0));
    for (auto _ : state) {
        const auto seconds = floor.measureDurableReplace(bytes);
        if (!seconds) {
            state.SkipWithError("the replace failed");
            break;
        }
        state.SetIterationTime(*seconds);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void stores(benchmark::internal::Benchmark* b) {
    b->ArgName("every")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
}
BENCHMARK(BM_Commit)->Apply(stores);
BENCHMARK(BM_EncryptorAlone)->Apply(stores);
BENCHMARK(BM_WriteOneKey)
    ->ArgName("every")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FloorStaticChild)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FloorDurableReplace)->Apply(stores);

} // namespace

int main(int argc, char** argv) {
    return tessarind::bench::runWithFloors(argc, argv, {});
}
