/*
 * Turns a raw field into a storable value in a single pass. Short printable ASCII is copied whole;
 * anything else is rebuilt piece by piece, with a flag set for each kind of loss, and cut to the
 * length limit last.
 */
#include "csv/ImportedText.h"

#include "records/ProfileAccess.h"
#include "records/Utf8.h"

#include <algorithm>

namespace tessarind::csv {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 character at the start of `text`, or 0 when there is
// none there (a stray byte, an overlong form, a surrogate, a cut-off sequence).
std::size_t characterLength(std::string_view text) {
    // The shortest accepted prefix is one whole character, because no UTF-8 character is the
    // beginning of another.
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        if (records::isTypableText(text.substr(0, length)))
            return length;
    }
    return 0;
}

} // namespace

bool isStorableAsIs(std::string_view field) {
    // Bytes can be compared with a limit in characters because the ASCII test makes them equal in
    // number.
    return field.size() <= records::kMaxValueCharacters &&
           std::all_of(field.begin(), field.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte >= 0x20U && byte < 0x80U;
           });
}

ImportedText importedText(std::string_view field) {
    ImportedText result;
    // Most fields need nothing done.
    if (isStorableAsIs(field)) {
        result.value.assign(field);
        return result;
    }
    result.value.reserve(field.size());
    for (std::size_t pos = 0; pos < field.size();) {
        const char c = field[pos];
        if (c == '\r' || c == '\n') {
            result.lineBreaks = true;
            result.value.push_back(' ');
            // CRLF is skipped as a pair, so "a\r\nb" becomes "a b" with one blank.
            pos += (c == '\r' && pos + 1 < field.size() && field[pos + 1] == '\n') ? 2 : 1;
        } else if (c == '\0') {
            result.unstorable = true;
            ++pos;
        } else if (static_cast<unsigned char>(c) < 0x80U) {
            result.value.push_back(c);
            ++pos;
        } else if (const std::size_t length = characterLength(field.substr(pos)); length > 0) {
            result.value.append(field.substr(pos, length));
            pos += length;
        } else {
            result.unstorable = true;
            result.value.append(kReplacementCharacter);
            // Only one byte is passed over, so the next may start a good character; a cut-off E2
            // 82 gives two replacements.
            ++pos;
        }
    }
    // Measured on the converted value, after NULs and CRLF pairs have shrunk it.
    const std::size_t kept = records::utf8PrefixLength(result.value, records::kMaxValueCharacters);
    if (kept < result.value.size()) {
        result.cut = true;
        result.value.resize(kept);
    }
    return result;
}

} // namespace tessarind::csv
