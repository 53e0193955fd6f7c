#include "records/StoreMerge.h"

#include "platform/AsciiCase.h"
#include "records/UserSection.h"

#include <unordered_map>

namespace tessarind::records {

using store::ContentHash;
using store::ContentHashOf;
using store::hashRecord;

MergeHistory::MergeHistory(const StoreContent& atStart) {
    if (const std::optional<std::string_view> name = atStart.userName()) {
        userNameAtStart_ = store::hashBytes(*name);
        hasUserAtStart_ = true;
    }
    for (const StoreContent::Setting& setting : atStart.settings)
        agreed_.push_back({setting.section, setting.key, store::hashBytes(setting.value)});
    for (std::size_t category = 0; category < kCategoryCount; ++category) {
        for (const StoreContent::Record& record : atStart.records[category]) {
            const ContentHash hash = hashRecord(category, record);
            held_.insert(hash);
            shared_.insert(hash);
        }
    }
}

void MergeHistory::noteMerged(const StoreContent& other, const StoreContent& merged) {
    for (std::size_t category = 0; category < kCategoryCount; ++category) {
        for (const StoreContent::Record& record : other.records[category]) {
            const ContentHash hash = hashRecord(category, record);
            held_.insert(hash);
            shared_.insert(hash);
        }
        for (const StoreContent::Record& record : merged.records[category])
            held_.insert(hashRecord(category, record));
    }
    // A value both sides now hold is the agreed one; where they still differ, the agreed
    // value stays what it was.
    for (const StoreContent::Setting& setting : merged.settings) {
        if (other.setting(setting.section, setting.key) != std::string_view(setting.value))
            continue;
        bool found = false;
        for (AgreedSetting& known : agreed_) {
            if (platform::equalNoCase(known.section, setting.section) &&
                platform::equalNoCase(known.key, setting.key)) {
                known.value = store::hashBytes(setting.value);
                found = true;
            }
        }
        if (!found)
            agreed_.push_back({setting.section, setting.key, store::hashBytes(setting.value)});
    }
}

std::optional<ContentHash> MergeHistory::agreedSetting(std::string_view section,
                                                       std::string_view key) const {
    for (const AgreedSetting& setting : agreed_) {
        if (platform::equalNoCase(setting.section, section) &&
            platform::equalNoCase(setting.key, key))
            return setting.value;
    }
    return std::nullopt;
}

bool isSameUser(const StoreContent& ours, const StoreContent& other, const MergeHistory& history) {
    const std::optional<std::string_view> name = other.userName();
    if (!name || name->empty())
        return false;
    if (history.startedAs(*name) || name == ours.userName())
        return true;
    // A name changed on the other machine: still this user where the login password is ours
    // and the version holds a record this session has held.
    const std::optional<std::string_view> password = other.setting(kGeneralSection, kPasswordKey);
    if (!password || password != ours.setting(kGeneralSection, kPasswordKey))
        return false;
    for (std::size_t category = 0; category < other.records.size(); ++category) {
        for (const StoreContent::Record& record : other.records[category]) {
            if (history.wasHeld(hashRecord(category, record)))
                return true;
        }
    }
    return false;
}

namespace {

// Merges one category's records into `plan`.
void mergeCategory(const CategoryDescription& category,
                   const std::vector<StoreContent::Record>& here,
                   const std::vector<StoreContent::Record>& there, const MergeHistory& history,
                   MergePlan& plan) {
    const std::size_t index = categoryIndex(category);
    std::unordered_set<ContentHash, ContentHashOf> thereHashes;
    for (const StoreContent::Record& record : there)
        thereHashes.insert(hashRecord(index, record));
    std::vector<ContentHash> hereHashes;
    hereHashes.reserve(here.size());
    // The records here that the other version lacks, by name: those an edit made there may
    // replace.
    std::unordered_map<std::string_view, std::vector<std::size_t>> lackingThereByName;
    for (std::size_t i = 0; i < here.size(); ++i) {
        hereHashes.push_back(hashRecord(index, here[i]));
        if (!thereHashes.contains(hereHashes.back())) {
            plan.otherLacksRecords = true;
            lackingThereByName[here[i].front()].push_back(i);
        }
    }
    const std::unordered_set<ContentHash, ContentHashOf> hereSet(hereHashes.begin(),
                                                                 hereHashes.end());

    // The records there that were never held here, each once, in the other version's order,
    // with the one record here each would replace.
    struct Arrival {
        std::size_t there;
        std::optional<std::size_t> replaces;
    };
    std::vector<Arrival> arrivals;
    std::unordered_set<ContentHash, ContentHashOf> seen;
    std::unordered_map<std::size_t, int> claims;
    for (std::size_t j = 0; j < there.size(); ++j) {
        const ContentHash hash = hashRecord(index, there[j]);
        if (hereSet.contains(hash))
            continue;
        if (history.wasHeld(hash))
            continue;
        if (!seen.insert(hash).second)
            continue;
        Arrival arrival{j, std::nullopt};
        const auto sameName = lackingThereByName.find(there[j].front());
        if (sameName != lackingThereByName.end() && sameName->second.size() == 1) {
            arrival.replaces = sameName->second.front();
            ++claims[*arrival.replaces];
        }
        arrivals.push_back(arrival);
    }

    std::size_t count = here.size();
    for (const Arrival& arrival : arrivals) {
        // Two edits there of one record here cannot both take its place, and a record
        // changed here as well keeps its change: the new one is added beside it.
        const bool replaces = arrival.replaces && claims[*arrival.replaces] == 1 &&
                              history.isShared(hereHashes[*arrival.replaces]);
        if (replaces) {
            const KeyWrites change = changeRecord(category, static_cast<int>(*arrival.replaces) + 1,
                                                  there[arrival.there]);
            plan.writes.insert(plan.writes.end(), change.begin(), change.end());
            ++plan.recordsReplaced;
            continue;
        }
        ++count;
        // Every field of the new last record; its count is written once, below.
        const KeyWrites added =
            changeRecord(category, static_cast<int>(count), there[arrival.there]);
        plan.writes.insert(plan.writes.end(), added.begin(), added.end());
        ++plan.recordsIn;
    }
    if (count != here.size())
        plan.writes.push_back(recordCountWrite(category, static_cast<int>(count)));
}

void mergeSettings(const StoreContent& ours, const StoreContent& other, const MergeHistory& history,
                   MergePlan& plan) {
    for (const StoreContent::Setting& setting : other.settings) {
        const std::optional<std::string_view> here = ours.setting(setting.section, setting.key);
        if (here == std::string_view(setting.value))
            continue;
        const std::optional<ContentHash> hereHash =
            here ? std::optional<ContentHash>(store::hashBytes(*here)) : std::nullopt;
        const std::optional<ContentHash> agreed =
            history.agreedSetting(setting.section, setting.key);
        if (hereHash != agreed) {
            // Changed here since both sides agreed: ours stays. Only where the other side
            // did not change it too does the store lack our change.
            if (store::hashBytes(setting.value) == agreed)
                plan.otherLacksSettings = true;
            continue;
        }
        plan.writes.push_back({setting.section, setting.key, setting.value});
        const bool profile = platform::equalNoCase(setting.section, kGeneralSection);
        plan.profileChanged = plan.profileChanged || profile;
        plan.optionsChanged = plan.optionsChanged || !profile;
        plan.passwordCameIn =
            plan.passwordCameIn || (profile && platform::equalNoCase(setting.key, kPasswordKey));
    }
    for (const StoreContent::Setting& setting : ours.settings) {
        if (!other.setting(setting.section, setting.key))
            plan.otherLacksSettings = true;
    }
}

} // namespace

MergePlan planMerge(const StoreContent& ours, const StoreContent& other,
                    const MergeHistory& history) {
    MergePlan plan;
    for (const CategoryDescription& category : categories()) {
        const std::size_t index = categoryIndex(category);
        mergeCategory(category, ours.records[index], other.records[index], history, plan);
    }
    mergeSettings(ours, other, history, plan);
    return plan;
}

} // namespace tessarind::records
