#pragma once

#include "platform/IniFile.h"
#include "records/ProfileAccess.h"
#include "store/Store.h"

#include <filesystem>
#include <span>

namespace tessarind::records {

// An open store: the file set, the working copy's profile access and the one way a change
// is saved. The main window holds one for the program's run; tests open one in a temporary
// program folder.
class Session {
public:
    explicit Session(const std::filesystem::path& programFolder);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes the folder and deciphers the store into the working copy.
    store::OpenOutcome open();
    // Waits for the last commit and returns the folder to rest: false when the last change
    // could not be committed.
    bool close();

    const std::filesystem::path& workingCopyPath() const { return store_.workingCopyPath(); }
    const ProfileAccess& profile() const { return profile_; }

    // Writes the keys as one file write, commits and waits for the encryptor. True when the
    // store now holds them. When they did not reach the store, the working copy gets its
    // previous bytes back, so that it again equals the store and nothing the user was told
    // was not saved can be committed later.
    bool save(std::span<const platform::IniEntry> entries);

private:
    store::Store store_;
    ProfileAccess profile_;
};

} // namespace tessarind::records
