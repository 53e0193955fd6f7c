#include "csv/WellFormedRow.h"

#include <cstddef>
#include <cstring>

namespace tessarind::csv {

namespace {

// The first `c` in `text` from `from` on, or its size.
std::size_t find(std::string_view text, std::size_t from, char c) {
    const void* at = std::memchr(text.data() + from, c, text.size() - from);
    return at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data())
                         : text.size();
}

// The quoted field that begins at `pos` (its opening quote) added to `bytes`; the position
// after its closing quote, or none when it has none on this line.
bool takeQuoted(std::string_view line, std::size_t& pos, std::string& bytes) {
    ++pos;
    for (;;) {
        const std::size_t quote = find(line, pos, '"');
        if (quote == line.size())
            return false;
        bytes.append(line.substr(pos, quote - pos));
        if (quote + 1 < line.size() && line[quote + 1] == '"') {
            bytes.push_back('"');
            pos = quote + 2;
            continue;
        }
        pos = quote + 1;
        return true;
    }
}

} // namespace

bool takeWellFormedRow(std::string_view text, int line, RowBatch& batch) {
    // An empty line is no row: the parser takes it, as it does any other case it decides.
    if (text.empty())
        return false;
    const std::size_t bytesBefore = batch.bytes.size();
    const std::size_t fieldsBefore = batch.fieldEnds.size();
    const auto giveBack = [&] {
        batch.bytes.resize(bytesBefore);
        batch.fieldEnds.resize(fieldsBefore);
        return false;
    };
    std::size_t pos = 0;
    for (;;) {
        if (pos < text.size() && text[pos] == '"') {
            if (!takeQuoted(text, pos, batch.bytes))
                return giveBack();
        } else {
            const std::size_t comma = find(text, pos, ',');
            const std::string_view field = text.substr(pos, comma - pos);
            if (field.find('"') != std::string_view::npos)
                return giveBack();
            batch.bytes.append(field);
            pos = comma;
        }
        batch.fieldEnds.push_back(batch.bytes.size());
        if (pos == text.size())
            break;
        if (text[pos] != ',')
            return giveBack();
        ++pos;
    }
    batch.rows.push_back({line, batch.fieldEnds.size() - fieldsBefore});
    return true;
}

} // namespace tessarind::csv
