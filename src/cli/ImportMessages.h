#pragma once

#include <string>
#include <string_view>

namespace tessarind::csv {
struct ImportPlan;
struct ImportSummary;
} // namespace tessarind::csv

namespace tessarind::cli {

// Why nothing of `file` was imported, in the window's words.
std::string importRefused(const csv::ImportPlan& plan, std::string_view file);
// What an import added where, and what it changed or left out on the way, by line.
std::string importSummary(const csv::ImportSummary& summary);

} // namespace tessarind::cli
