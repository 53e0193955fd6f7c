// One commit, from the first key write until the encryptor has exited, and the encryptor alone
// on a working copy already on disk, each beside the floor of any commit of the same bytes:
// starting a statically linked child that does nothing, plus a durable replace of the bytes.
//
// BM_Commit/web             10,000 web-site records (about 1.6 MB); target 1.8 times the floor
// BM_Commit/every           10,000 records in every category (about 5.6 MB); target 1.8 times
// BM_EncryptorAlone/<store> the encryptor started on the working copy; target 1.5 times
// BM_WriteOneKey/<store>    the first half of a commit alone: one key written
// BM_FloorStaticChild       start and end of the do-nothing child
// BM_FloorDurableReplace/<store>  write, flush, rename and flush the folder, same bytes
#include "FloorReport.h"
#include "SampleStores.h"
#include "platform/AtomicFile.h"
#include "platform/ProcessLauncher.h"
#include "records/ProfileAccess.h"
#include "store/Store.h"
#include "support/TestProgramFolder.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using tessarind::testing::TestProgramFolder;

constexpr int kRecords = 10000;

std::string webRecords(int count) {
    std::string text =
        "[General]\nUName=Ann\nPWord=correct horse\n[Web]\nNumber=" + std::to_string(count) + "\n";
    for (int n = 1; n <= count; ++n) {
        const std::string id = std::to_string(n);
        text += "SN" + id + "=Example account " + id + "\nSA" + id + "=https://www.example.org/" +
                id + "\nUN" + id + "=someone" + id + "@example.org\nPW" + id + "=Tr0ub4dor&3-" +
                id + "\nNC" + id + "=Notes about account number " + id + "\n";
    }
    return text;
}

// The sample stores by the benchmarks' argument: 0 web-site records only, 1 every category.
const std::string& sampleStore(std::int64_t which) {
    static const std::string web = webRecords(kRecords);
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
    int change = 0;
    for (auto _ : state) {
        if (!profile.WriteProfileValue("Web", "NC1", "changed " + std::to_string(++change)) ||
            !store.commit() || !store.waitForCommit())
            state.SkipWithError("the commit failed");
    }
    state.counters["store_bytes"] =
        static_cast<double>(std::filesystem::file_size(folder.file("Tessarind.ini")));
    store.close();
}

void BM_EncryptorAlone(benchmark::State& state) {
    TestProgramFolder folder;
    std::filesystem::rename(folder.file("Tessarind.dat"), folder.file("Varnox.exe"));
    folder.write("Tessarind.tmp", sampleStore(state.range(0)));
    for (auto _ : state) {
        if (!tessarind::platform::startProgram(folder.file("Varnox.exe")).waitForSuccess())
            state.SkipWithError("the encryptor failed");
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

void BM_FloorStaticChild(benchmark::State& state) {
    for (auto _ : state) {
        if (!tessarind::platform::startProgram(TESSARIND_DO_NOTHING).waitForSuccess())
            state.SkipWithError("the do-nothing child failed");
    }
}

void BM_FloorDurableReplace(benchmark::State& state) {
    TestProgramFolder folder;
    const std::string& bytes = sampleStore(state.range(0));
    for (auto _ : state) {
        if (!tessarind::platform::replaceFileContents(folder.file("copy"), bytes,
                                                      tessarind::platform::Durability::Durable))
            state.SkipWithError("the replace failed");
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void stores(benchmark::internal::Benchmark* b) {
    b->ArgName("every")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Commit)->Apply(stores);
BENCHMARK(BM_EncryptorAlone)->Apply(stores);
BENCHMARK(BM_WriteOneKey)->Apply(stores);
BENCHMARK(BM_FloorStaticChild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorDurableReplace)->Apply(stores);

} // namespace

int main(int argc, char** argv) {
    using tessarind::bench::FloorComparison;
    const auto floorOf = [](const char* store) {
        return std::vector<std::string>{"BM_FloorStaticChild",
                                        std::string("BM_FloorDurableReplace/every:") + store};
    };
    return tessarind::bench::runWithFloors(
        argc, argv,
        {FloorComparison{"BM_Commit/every:0", floorOf("0"), 1.8,
                         "commit at 10,000 web-site records"},
         FloorComparison{"BM_Commit/every:1", floorOf("1"), 1.8,
                         "commit at 10,000 records in every category"},
         FloorComparison{"BM_EncryptorAlone/every:0", floorOf("0"), 1.5,
                         "encryptor alone at 10,000 web-site records"},
         FloorComparison{"BM_EncryptorAlone/every:1", floorOf("1"), 1.5,
                         "encryptor alone at 10,000 records in every category"}});
}
