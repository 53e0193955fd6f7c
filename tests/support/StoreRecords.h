#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessarind::testing {

// The records of a deciphered store or a working copy, each as its section and its field
// values, sorted: two files hold the same records (in any order) when these are equal. A
// category whose record count is no count gives one entry that says so.
std::vector<std::string> storeRecords(std::string_view plain);

// One record as storeRecords() lists it.
std::string recordEntry(std::string_view section, const std::vector<std::string>& values);

} // namespace tessarind::testing
