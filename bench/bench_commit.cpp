// One commit at 10,000 web-site records: from the first key write until the encryptor has
// exited, beside the floor of any commit (starting a process plus a durable 1 MB replace).
#include "platform/AtomicFile.h"
#include "platform/ProcessLauncher.h"
#include "records/ProfileAccess.h"
#include "store/Store.h"
#include "support/TestProgramFolder.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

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

void BM_CommitAt10000Records(benchmark::State& state) {
    tessarind::testing::TestProgramFolder folder;
    folder.writeStore(webRecords(kRecords));
    tessarind::store::Store store(folder.path());
    if (store.open() != tessarind::store::OpenOutcome::Opened) {
        state.SkipWithError("the store did not open");
        return;
    }
    tessarind::records::ProfileAccess profile(store.workingCopyPath());
    int change = 0;
    for (auto _ : state) {
        profile.WriteProfileValue("Web", "NC1", "changed " + std::to_string(++change));
        if (!store.commit() || !store.waitForCommit())
            state.SkipWithError("the commit failed");
    }
    state.counters["store_bytes"] =
        static_cast<double>(std::filesystem::file_size(folder.file("Tessarind.ini")));
    store.close();
}
BENCHMARK(BM_CommitAt10000Records)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first half of a commit alone: one key written into the 10,000-record working copy.
void BM_WriteOneKeyAt10000Records(benchmark::State& state) {
    tessarind::testing::TestProgramFolder folder;
    folder.write("Tessarind.tmp", webRecords(kRecords));
    tessarind::records::ProfileAccess profile(folder.file("Tessarind.tmp"));
    int change = 0;
    for (auto _ : state)
        profile.WriteProfileValue("Web", "NC1", "changed " + std::to_string(++change));
}
BENCHMARK(BM_WriteOneKeyAt10000Records)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorSpawnAndDurableReplace(benchmark::State& state) {
    tessarind::testing::TestProgramFolder folder;
    const std::string bytes = webRecords(kRecords);
    for (auto _ : state) {
        tessarind::platform::startProgram("/bin/true").waitForSuccess();
        tessarind::platform::replaceFileContents(folder.file("copy"), bytes,
                                                 tessarind::platform::Durability::Durable);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_FloorSpawnAndDurableReplace)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of this design's commit: the working copy is replaced first (not flushed), and
// the durable replace of the store then flushes it too on file systems that order data.
void BM_FloorWithWorkingCopyReplace(benchmark::State& state) {
    tessarind::testing::TestProgramFolder folder;
    const std::string bytes = webRecords(kRecords);
    for (auto _ : state) {
        tessarind::platform::replaceFileContents(folder.file("working"), bytes,
                                                 tessarind::platform::Durability::AtomicOnly);
        tessarind::platform::startProgram("/bin/true").waitForSuccess();
        tessarind::platform::replaceFileContents(folder.file("copy"), bytes,
                                                 tessarind::platform::Durability::Durable);
    }
}
BENCHMARK(BM_FloorWithWorkingCopyReplace)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
