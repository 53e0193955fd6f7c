#pragma once

#include "platform/IniDocument.h"
#include "store/ContentHash.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace tessarind::records {

// A record that a block of lines adds whole, and its fingerprint.
struct AppendedRecord {
    std::size_t category = 0; // in tab order
    int number = 0;
    store::ContentHash hash;
};

// The records of blocks that hold whole records, as an import forms them: each record's every
// field once, in column order, under one number, the numbers of a category rising from block
// to block, and no value with a CR or NUL (which the file would not keep). Their fingerprints
// are those hashRecord() takes of the same records read key by key. Nothing when a block is
// anything else; the caller then goes key by key.
std::optional<std::vector<AppendedRecord>>
appendedRecords(std::span<const platform::IniLines> blocks);

// Whether `entry` writes a field of some record: its key is a field's prefix and a number, in
// a category's section.
bool writesARecordField(const platform::IniEntry& entry);

} // namespace tessarind::records
