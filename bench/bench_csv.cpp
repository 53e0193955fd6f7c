// Export and import as the user waits for them, measured in the same run.
//
// BM_Import               10,000 rows of our own layout read, planned and saved in one batch,
//                         until the commit has completed; each import is followed by the
//                         physical floor of the store it left (a static do-nothing child and a
//                         durable replace of those bytes in the same folder): target 2 times
// BM_ImportPlan           the same rows read and planned only, for the work on the cores
// BM_Export               30,000 records (10,000 a category) to a file, each export followed
//                         by a durable write of the same bytes in the same folder (a fresh
//                         file written, flushed, renamed over the previous one, the folder
//                         flushed): target 1.5 times
#include "FloorReport.h"
#include "PhysicalFloor.h"
#include "SampleStores.h"
#include "csv/CsvExport.h"
#include "csv/CsvImport.h"
#include "records/Session.h"
#include "support/TestProgramFolder.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using tessarind::testing::TestProgramFolder;

constexpr int kRows = 10000;
const std::string kUser = "[General]\nUName=Benchmark user\nPWord=correct horse\n";

// 10,000 web sites as our own export writes them, each field about 20 characters.
const std::string& importFile() {
    static const std::string text = [] {
        TestProgramFolder folder;
        std::string store = kUser + "[Web]\nNumber=" + std::to_string(kRows) + "\n";
        for (int n = 1; n <= kRows; ++n) {
            const std::string id = std::to_string(n);
            store += "SN" + id + "=Example account " + id + "\nSA" + id +
                     "=https://www.example.org/" + id + "\nUN" + id + "=someone" + id +
                     "@example.org\nPW" + id + "=Tr0ub4dor&3-" + id + "\nNC" + id +
                     "=Notes about account number " + id + "\n";
        }
        folder.write("Tessarind.tmp", store);
        tessarind::records::ProfileAccess profile(folder.file("Tessarind.tmp"));
        return tessarind::csv::exportText(profile).value().text;
    }();
    return text;
}

// A session over `plain`, opened; the caller closes it.
bool openSession(TestProgramFolder& folder, tessarind::records::Session& session,
                 const std::string& plain) {
    folder.writeStore(plain);
    return session.open() == tessarind::store::OpenOutcome::Opened;
}

void BM_Import(benchmark::State& state) {
    const std::filesystem::path file = [] {
        static TestProgramFolder holder;
        holder.write("import.csv", importFile());
        return holder.file("import.csv");
    }();
    tessarind::bench::AlternatingMeasure& measure = tessarind::bench::AlternatingMeasures::named(
        "import of 10,000 rows until committed, against the physical floor of its store", 2.0);
    for (auto _ : state) {
        auto folder = std::make_unique<TestProgramFolder>();
        auto session = std::make_unique<tessarind::records::Session>(folder->path());
        if (!openSession(*folder, *session, kUser)) {
            state.SkipWithError("the store did not open");
            break;
        }
        // The text and the plan are freed on the clock, as the program frees them after an
        // import.
        const auto imported = tessarind::bench::secondsOf([&] {
            const std::optional<std::string> text = tessarind::csv::readImportFile(file);
            const tessarind::csv::ImportPlan plan =
                tessarind::csv::planImport(text.value_or(""), session->profile());
            return plan.problem == tessarind::csv::ImportProblem::None &&
                   session->save(plan.writes, plan.records);
        });
        tessarind::bench::PhysicalFloor floor(folder->path());
        const auto floored = floor.measure(folder->read("Tessarind.ini"));
        if (!imported || !floored) {
            state.SkipWithError("the import failed");
            break;
        }
        state.SetIterationTime(*imported);
        measure.add(*imported, *floored);
        session->close();
    }
}

// The import's reading and planning alone, no disk in it: what the parts cost on the cores
// the process may use.
void BM_ImportPlan(benchmark::State& state) {
    TestProgramFolder folder;
    tessarind::records::Session session(folder.path());
    if (!openSession(folder, session, kUser)) {
        state.SkipWithError("the store did not open");
        return;
    }
    for (auto _ : state) {
        const tessarind::csv::ImportPlan plan =
            tessarind::csv::planImport(importFile(), session.profile());
        if (plan.problem != tessarind::csv::ImportProblem::None) {
            state.SkipWithError("the plan failed");
            break;
        }
    }
    session.close();
}

void BM_Export(benchmark::State& state) {
    TestProgramFolder folder;
    tessarind::records::Session session(folder.path());
    if (!openSession(folder, session, tessarind::bench::storeWithEveryCategory(kRows))) {
        state.SkipWithError("the store did not open");
        return;
    }
    const std::filesystem::path target = folder.file("export.csv");
    const auto exportOnce = [&] {
        const tessarind::csv::ExportResult result =
            tessarind::csv::exportToFile(session.profile(), folder.path(), target);
        return result.outcome == tessarind::csv::ExportOutcome::Written &&
               result.records == 3 * kRows;
    };
    // The floor writes the bytes of the export's file, taken from the first export.
    if (!exportOnce()) {
        state.SkipWithError("the export failed");
        return;
    }
    const std::string bytes = folder.read("export.csv");
    tessarind::bench::AlternatingMeasure& measure = tessarind::bench::AlternatingMeasures::named(
        "export of 30,000 records, against a durable write of the same bytes", 1.5);
    tessarind::bench::PhysicalFloor floor(folder.path());
    for (auto _ : state) {
        const std::optional<double> exported = tessarind::bench::secondsOf(exportOnce);
        const std::optional<double> floored = floor.measureDurableReplace(bytes);
        if (!exported || !floored) {
            state.SkipWithError("the export failed");
            break;
        }
        state.SetIterationTime(*exported);
        measure.add(*exported, *floored);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    session.close();
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ImportPlan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    return tessarind::bench::runWithFloors(argc, argv, {});
}
