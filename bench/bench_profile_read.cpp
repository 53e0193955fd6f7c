// Reading every field of the web-site records from the working copy, as the grid fill does
// after start-up, against the bare read and parse of the same file.
//
// BM_ParseOnly            read the file and parse it (one lookup): the baseline
// BM_ReadAllFieldsBatched a fresh ProfileAccess reads "Number" and the five fields of every
//                         record, one read call per field inside one operation (one change
//                         check), as a grid fill or a dialog load reads: the parse plus one
//                         lookup per field, what the user waits for. Target: under 8 ms at
//                         10,000 records, and under 12 times that at 100,000
// BM_ReadAllFields        the same with every read its own operation (one check per read)
// BM_ReadAllFieldsCached  the same reads through an object that has parsed the file already:
//                         the cost of the lookups alone
// BM_OpenAndClose         the whole life of an object on a small file

#include "FloorReport.h"
#include "platform/IniFile.h"
#include "records/ProfileAccess.h"

#include <array>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessarind::platform::IniEntry;
using tessarind::platform::IniFile;
using tessarind::records::ProfileAccess;

constexpr std::array<const char*, 5> kWebFields{"SN", "SA", "UN", "PW", "NC"};

// A temporary program folder with one working copy per record count, removed at exit.
class WorkingCopies {
public:
    WorkingCopies() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            folder_ = fs::temp_directory_path() / ("tessarind-bench-" + std::to_string(random()));
            if (fs::create_directory(folder_))
                return;
        }
        throw std::runtime_error("cannot create a temporary folder");
    }
    ~WorkingCopies() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    WorkingCopies(const WorkingCopies&) = delete;
    WorkingCopies& operator=(const WorkingCopies&) = delete;

    // Web records with fields of about 20 characters, written by our own writer in one go.
    const fs::path& withRecords(int records) {
        auto it = files_.find(records);
        if (it != files_.end())
            return it->second;
        const fs::path file = folder_ / ("Tessarind-" + std::to_string(records) + ".tmp");
        std::vector<IniEntry> entries;
        entries.reserve(static_cast<std::size_t>(records) * kWebFields.size() + 3);
        entries.push_back({"General", "UName", "Benchmark user"});
        entries.push_back({"General", "PWord", "correct horse battery"});
        entries.push_back({"Web", "Number", std::to_string(records)});
        for (int n = 1; n <= records; ++n) {
            const std::string num = std::to_string(n);
            entries.push_back({"Web", "SN" + num, "Account number " + num});
            entries.push_back({"Web", "SA" + num, "www.site" + num + ".example"});
            entries.push_back({"Web", "UN" + num, "user." + num + "@example.org"});
            entries.push_back({"Web", "PW" + num, "pA55-w0rd-" + num + "-Xy"});
            entries.push_back({"Web", "NC" + num, "Notes on record " + num});
        }
        if (!IniFile(file).write(entries))
            throw std::runtime_error("cannot write the working copy");
        return files_.emplace(records, file).first->second;
    }

private:
    fs::path folder_;
    std::map<int, fs::path> files_;
};

WorkingCopies& workingCopies() {
    static WorkingCopies copies;
    return copies;
}

// The grid fill: the count, then each field of each record. Keys are built in a buffer, so
// the figures show the reads and not the key formatting.
std::size_t readAllFields(const ProfileAccess& access) {
    const std::string count = access.ReadProfileValue("Web", "Number", "0");
    int records = 0;
    std::from_chars(count.data(), count.data() + count.size(), records);
    std::size_t bytes = 0;
    std::array<char, 16> key{};
    for (int n = 1; n <= records; ++n) {
        for (const char* prefix : kWebFields) {
            key[0] = prefix[0];
            key[1] = prefix[1];
            const auto end = std::to_chars(key.data() + 2, key.data() + key.size(), n).ptr;
            const std::string value = access.ReadProfileValue(
                "Web", std::string_view(key.data(), static_cast<std::size_t>(end - key.data())),
                "");
            bytes += value.size();
        }
    }
    return bytes;
}

// Each iteration opens a fresh object; its destruction (freeing the parsed file) is not part
// of reading and is left out of the time (BM_OpenAndClose shows it).
void BM_ParseOnly(benchmark::State& state) {
    const fs::path& file = workingCopies().withRecords(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto ini = std::make_unique<IniFile>(file);
        benchmark::DoNotOptimize(ini->value("Web", "Number"));
        state.PauseTiming();
        ini.reset();
        state.ResumeTiming();
    }
}

void BM_ReadAllFields(benchmark::State& state) {
    const fs::path& file = workingCopies().withRecords(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto access = std::make_unique<ProfileAccess>(file);
        benchmark::DoNotOptimize(readAllFields(*access));
        state.PauseTiming();
        access.reset();
        state.ResumeTiming();
    }
    state.counters["reads"] = static_cast<double>(state.range(0) * 5 + 1);
}

// The same, inside one read batch, as the grid fill reads: one change check for all reads.
void BM_ReadAllFieldsBatched(benchmark::State& state) {
    const fs::path& file = workingCopies().withRecords(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto access = std::make_unique<ProfileAccess>(file);
        {
            const auto batch = access->readBatch();
            benchmark::DoNotOptimize(readAllFields(*access));
        }
        state.PauseTiming();
        access.reset();
        state.ResumeTiming();
    }
}

void BM_ReadAllFieldsCached(benchmark::State& state) {
    const fs::path& file = workingCopies().withRecords(static_cast<int>(state.range(0)));
    const ProfileAccess access(file);
    readAllFields(access);
    for (auto _ : state) {
        const auto batch = access.readBatch();
        benchmark::DoNotOptimize(readAllFields(access));
    }
    state.counters["per_read"] = benchmark::Counter(static_cast<double>(state.range(0) * 5 + 1),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// The whole life of an object on a small file: open, one read, close.
void BM_OpenAndClose(benchmark::State& state) {
    const fs::path& file = workingCopies().withRecords(1);
    for (auto _ : state) {
        const IniFile ini(file);
        benchmark::DoNotOptimize(ini.value("Web", "Number"));
    }
}

BENCHMARK(BM_ParseOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllFields)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllFieldsBatched)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllFieldsCached)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    using tessarind::bench::FloorComparison;
    return tessarind::bench::runWithFloors(
        argc, argv,
        {FloorComparison{"BM_ReadAllFieldsBatched/10000",
                         {},
                         8.0,
                         "every field of 10,000 records, one read per field in one operation"},
         FloorComparison{"BM_ReadAllFieldsBatched/100000",
                         {"BM_ReadAllFieldsBatched/10000"},
                         12.0,
                         "the same at 100,000 records, against 10,000"},
         FloorComparison{"BM_ReadAllFieldsBatched/10000",
                         {"BM_ParseOnly/10000"},
                         0,
                         "the reads of 10,000 records against the bare read and parse"},
         FloorComparison{"BM_ReadAllFields/10000",
                         {},
                         0,
                         "every field of 10,000 records, each read its own operation"}});
}
