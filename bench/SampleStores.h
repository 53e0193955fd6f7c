/*
 * Builds the plain text of sample stores: a General section with user name and password, then
 * category sections that state their record count before the numbered keys. The text depends only
 * on the count and, for the full store, on the category descriptions, so repeated runs work on the
 * same bytes.
 */
#pragma once

#include "records/Categories.h"

#include <string>

namespace tessarind::bench {

// A user and `count` records in every category, each field about 20 characters.
inline std::string storeWithEveryCategory(int count) {
    std::string text = "[General]\nUName=Benchmark user\nPWord=correct horse\n";
    for (const records::CategoryDescription& category : records::categories()) {
        text.append("[").append(category.section).append("]\nNumber=");
        text.append(std::to_string(count)).append("\n");
        // Records are numbered from 1; a count of 0 leaves the section with Number=0 and no keys.
        for (int n = 1; n <= count; ++n) {
            const std::string id = std::to_string(n);
            for (const auto& field : category.fields) {
                // Keys come from recordKey() and the category's own field list, so a new field
                // appears here without a change.
                text.append(records::recordKey(field.prefix, n)).append("=");
                text.append(field.header).append(" of record ").append(id).append("\n");
            }
        }
    }
    return text;
}

// A user and `count` web-site records, and no other category.
inline std::string storeWithWebRecords(int count) {
    std::string text = "[General]\nUName=Benchmark user\nPWord=correct horse\n[Web]\nNumber=";
    text.append(std::to_string(count)).append("\n");
    for (int n = 1; n <= count; ++n) {
        const std::string id = std::to_string(n);
        // Record 7 starts with SN7=Example account 7; the number is in each key and value, so
        // records grow with its digits.
        text.append("SN" + id + "=Example account " + id + "\nSA" + id +
                    "=https://www.example.org/" + id + "\nUN" + id + "=someone" + id +
                    "@example.org\nPW" + id + "=Tr0ub4dor&3-" + id + "\nNC" + id +
                    "=Notes about account number " + id + "\n");
    }
    return text;
}

} // namespace tessarind::bench
