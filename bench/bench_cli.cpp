// tessarind-cli from exec to exit, at 10,000 records in every category, each measure
// alternating with its baseline in the same run:
//
//   ls web           10,000 lines; against the peer's `keepassxc-cli ls` on a 10,000-entry
//                    database with its cheapest key settings (the lowest decryption time it
//                    accepts), where scripts/install-bench-deps has installed it; skipped with
//                    a note where it is not installed.
//   add web/NAME     one record added and committed; against the physical floor (a static
//                    do-nothing child plus a durable replace of the same bytes).
//
// Not a google-benchmark run: each figure is a median of alternating pairs of child
// processes, which the framework's loop has no way to pair. `bench_cli [rounds]`.
#include "PhysicalFloor.h"
#include "SampleStores.h"
#include "support/TestProgramFolder.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using tessarind::bench::AlternatingMeasure;
using tessarind::bench::PhysicalFloor;
using tessarind::bench::secondsOf;

namespace {

constexpr int kRecords = 10'000;
const std::string kPassword = "correct horse";

// Runs `argv` with `input` on its standard input and its standard output into `output`
// (/dev/null when empty), from the spawn to the reap. True when it exited with 0.
bool runChild(const std::vector<std::string>& argv, const std::string& input,
              const std::string& output = "/dev/null") {
    int in[2];
    if (::pipe(in) != 0)
        return false;
    // The input is small: it waits in the pipe before the child starts.
    if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return false;
    ::close(in[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t linesOf(const std::filesystem::path& file) {
    const std::string text = readFile(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The peer's export format: one group of `count` entries with the fields our web records have.
std::string peerXml(int count) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<KeePassFile><Meta><Generator>bench_cli</Generator></Meta><Root>"
                      "<Group><Name>Root</Name>\n";
    const auto field = [&xml](const char* key, const std::string& value) {
        xml.append("<String><Key>").append(key).append("</Key><Value>");
        xml.append(value).append("</Value></String>");
    };
    for (int n = 1; n <= count; ++n) {
        const std::string id = std::to_string(n);
        xml += "<Entry>";
        field("Title", "Name of record " + id);
        field("UserName", "User name of record " + id);
        field("Password", "Password of record " + id);
        field("URL", "Address of record " + id);
        field("Notes", "Notes/ Comments of record " + id);
        xml += "</Entry>\n";
    }
    xml += "</Group></Root></KeePassFile>\n";
    return xml;
}

template <typename Ours, typename Baseline>
std::optional<AlternatingMeasure> alternate(int rounds, Ours&& ours, Baseline&& baseline) {
    return tessarind::bench::measureAlternately(rounds, ours, baseline);
}

void printAgainstPeer(const AlternatingMeasure& m) {
    std::printf("  tessarind-cli ls web (%d records) against keepassxc-cli ls (%d entries)\n"
                "    %.3f ms against %.3f ms (medians of %zu alternating pairs): %.3f times "
                "(min %.3f, max %.3f)\n",
                kRecords, kRecords, m.medianSaveSeconds() * 1e3, m.medianFloorSeconds() * 1e3,
                m.pairs(), m.medianRatio(), m.minRatio(), m.maxRatio());
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    tessarind::testing::TestProgramFolder folder;
    folder.writeStore(tessarind::bench::storeWithEveryCategory(kRecords));
    const std::filesystem::path cli = folder.file("tessarind-cli");
    std::filesystem::copy_file(TESSARIND_CLI, cli);
    const std::string login = kPassword + "\n";
    const std::vector<std::string> ls{cli.string(), "ls", "--password-stdin", "web"};

    // Each program's output is checked once before anything is timed.
    const std::filesystem::path listed =
        folder.path().parent_path() / (folder.path().filename().string() + "-listed.txt");
    if (!runChild(ls, login, listed.string()) || linesOf(listed) != kRecords) {
        std::fprintf(stderr, "tessarind-cli ls did not list %d records\n", kRecords);
        return 1;
    }
    std::printf("Alternating measures, %d rounds, %d records in every category:\n", rounds,
                kRecords);

    const auto ours = [&] { return secondsOf([&] { return runChild(ls, login); }); };
    const QString peer = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
    QTemporaryDir peerFolder;
    if (peer.isEmpty()) {
        std::printf("  keepassxc-cli ls: not measured (run scripts/install-bench-deps)\n");
    } else {
        const std::filesystem::path xml = peerFolder.filePath("entries.xml").toStdString();
        const std::filesystem::path database = peerFolder.filePath("peer.kdbx").toStdString();
        std::ofstream(xml, std::ios::binary) << peerXml(kRecords);
        // The lowest decryption time the peer accepts is its cheapest key setting.
        if (!runChild({peer.toStdString(), "import", "-q", "-p", "-t", "100", xml.string(),
                       database.string()},
                      login + login)) {
            std::fprintf(stderr, "keepassxc-cli import failed\n");
            return 1;
        }
        const std::vector<std::string> peerLs{peer.toStdString(), "ls", "-q", database.string()};
        if (!runChild(peerLs, login, listed.string()) || linesOf(listed) != kRecords) {
            std::fprintf(stderr, "keepassxc-cli ls did not list %d entries\n", kRecords);
            return 1;
        }
        const auto theirs = [&] { return secondsOf([&] { return runChild(peerLs, login); }); };
        const std::optional<AlternatingMeasure> measured = alternate(rounds, ours, theirs);
        if (!measured) {
            std::fprintf(stderr, "a run of ls failed\n");
            return 1;
        }
        printAgainstPeer(*measured);
    }
    std::filesystem::remove(listed);

    PhysicalFloor floor(folder.path());
    int added = 0;
    const auto add = [&] {
        const std::vector<std::string> command{cli.string(), "add", "--password-stdin",
                                               "web/Added " + std::to_string(++added)};
        return secondsOf([&] { return runChild(command, login); });
    };
    // The floor replaces as many bytes as the add's commit wrote.
    const auto physical = [&] { return floor.measure(readFile(folder.file("Tessarind.ini"))); };
    const std::optional<AlternatingMeasure> measured = alternate(rounds, add, physical);
    if (!measured) {
        std::fprintf(stderr, "a run of add failed\n");
        return 1;
    }
    measured->print("tessarind-cli add web/NAME at " + std::to_string(kRecords) +
                        " records a category, exec to exit",
                    0);
    return 0;
}
