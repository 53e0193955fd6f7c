#pragma once

#include "platform/IniFile.h"
#include "records/ProfileAccess.h"
#include "store/Store.h"

#include <span>

namespace tessarind::records {

// Saves one change: writes its keys to the working copy as one file write, then commits the
// working copy to the store and waits for the encryptor (a few milliseconds), so that a
// change that did not reach the store is known at once and can be reported.
class ChangeSaver {
public:
    ChangeSaver(ProfileAccess& profile, store::Store& store) : profile_(profile), store_(store) {}

    ProfileAccess& profile() { return profile_; }

    // True when the store now holds the change.
    bool save(std::span<const platform::IniEntry> entries);

private:
    ProfileAccess& profile_;
    store::Store& store_;
};

} // namespace tessarind::records
