#pragma once

#include "support/SyncthingInstance.h"

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <filesystem>

namespace tessarind::testing {

// Two sync engines on the loopback that know each other, each sharing its own folder as the
// same folder: what two machines with one synced folder look like, inside one test. Both are
// stopped when the pair goes, on every way out of the test.
class SyncthingPair {
public:
    static constexpr const char* kFolderId = "tessarind-program-folder";

    SyncthingPair(std::filesystem::path first, std::filesystem::path second);
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;
    ~SyncthingPair() { stop(); }

    // Whether the engine is installed at all.
    static bool isAvailable() { return !SyncthingInstance::executable().isEmpty(); }

    // Starts both and waits until they are connected. Empty when they run; else why the
    // engine could not start (with its output).
    QString start(std::chrono::milliseconds patience);
    void stop();

    // Rescans both folders and waits until each holds everything the other announced; false
    // when they were not in sync before the deadline.
    bool waitInSync(std::chrono::milliseconds patience);
    // Whether each holds everything the other announced, now (changes the engines have not
    // yet scanned aside).
    bool isInSync();

    SyncthingInstance& instance(int side) { return *instances_.at(static_cast<std::size_t>(side)); }
    // The paths either engine's events named, each as "<side>: <event> <path>".
    QStringList seenPaths() const;
    // The paths either engine's events named, without repeats.
    QStringList seenNames() const;
    // Both engines' output, for a failure message.
    QString log();

private:
    std::array<std::filesystem::path, 2> folders_;
    std::array<std::unique_ptr<SyncthingInstance>, 2> instances_;
};

} // namespace tessarind::testing
