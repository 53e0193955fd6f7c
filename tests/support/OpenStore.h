#pragma once

#include "platform/IniFile.h"
#include "records/Session.h"
#include "support/RecordedMessages.h"
#include "support/TestProgramFolder.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessarind::testing {

// A session opened in a temporary program folder, as the main window holds it while it runs.
class OpenStore {
public:
    // `plainStore` is the deciphered content the store starts with (none: a first run).
    explicit OpenStore(std::string_view plainStore = {}) : session_(folder_.path()) {
        if (!plainStore.empty())
            folder_.writeStore(plainStore);
        opened_ = session_.open() == store::OpenOutcome::Opened;
    }
    ~OpenStore() { session_.close(); }
    OpenStore(const OpenStore&) = delete;
    OpenStore& operator=(const OpenStore&) = delete;

    bool isOpen() const { return opened_; }
    records::Session& session() { return session_; }
    // What the dialogs opened over this session said, and the answers they get.
    RecordedMessages& messages() { return messages_; }
    const TestProgramFolder& folder() const { return folder_; }

    // The working copy's bytes, and the store's deciphered: equal whenever nothing is unsaved.
    std::string workingCopy() const { return folder_.read("Tessarind.tmp"); }
    std::string storeContent() const { return folder_.decipheredStore(); }

    // The value of General/`key` in the store file as the last commit wrote it.
    std::optional<std::string> committed(std::string_view key) const {
        return committedValue("General", key);
    }
    std::optional<std::string> committedValue(std::string_view section,
                                              std::string_view key) const {
        folder_.write("check.scratch", folder_.decipheredStore());
        std::optional<std::string> value;
        {
            platform::IniFile deciphered(folder_.file("check.scratch"));
            value = deciphered.value(section, key);
        }
        std::filesystem::remove(folder_.file("check.scratch"));
        return value;
    }
    // The committed value as text for comparisons; "<missing>" when the key is not there.
    QString committedText(std::string_view key) const {
        const std::optional<std::string> value = committed(key);
        return value ? QString::fromStdString(*value) : QStringLiteral("<missing>");
    }

    // Takes the encryptor away, so that every commit fails until it is put back.
    void breakCommits() const {
        std::filesystem::rename(folder_.file("Varnox.exe"), folder_.file("Varnox.away"));
    }
    void restoreCommits() const {
        std::filesystem::rename(folder_.file("Varnox.away"), folder_.file("Varnox.exe"));
    }

private:
    TestProgramFolder folder_;
    records::Session session_;
    RecordedMessages messages_;
    bool opened_ = false;
};

} // namespace tessarind::testing
