#include "csv/CsvLayout.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tessarind::csv {

namespace {

struct NamedColumn {
    std::string_view name;
    ColumnUse use;
    Column column;
};

constexpr NamedColumn field(std::string_view name, Column column) {
    return {name, ColumnUse::Field, column};
}
constexpr NamedColumn metadata(std::string_view name) {
    return {name, ColumnUse::Metadata, Column::Group};
}
constexpr NamedColumn unknown(std::string_view name) {
    return {name, ColumnUse::Unknown, Column::Group};
}

// A header layout: the names it must begin with, in order (`leading` of them), then the
// further names it may have anywhere after them.
struct KnownLayout {
    std::span<const NamedColumn> names;
    std::size_t leading;
    bool titleFromUrl;
};

constexpr std::array kStandard{
    field("Group", Column::Group),
    field("Title", Column::Title),
    field("Username", Column::Username),
    field("Password", Column::Password),
    field("URL", Column::Url),
    field("Notes", Column::Notes),
    field("POP3 server", Column::Pop3Server),
    field("SMTP server", Column::SmtpServer),
    field("Info 1", Column::Info1),
    field("Info 2", Column::Info2),
    field("Info 3", Column::Info3),
    field("Info 4", Column::Info4),
};

constexpr std::array kBitwarden{
    field("folder", Column::Group),
    metadata("favorite"),
    metadata("type"),
    field("name", Column::Title),
    field("notes", Column::Notes),
    unknown("fields"),
    metadata("reprompt"),
    field("login_uri", Column::Url),
    field("login_username", Column::Username),
    field("login_password", Column::Password),
    unknown("login_totp"),
};

constexpr std::array kBrowserByName{
    field("name", Column::Title),        field("url", Column::Url),
    field("username", Column::Username), field("password", Column::Password),
    field("note", Column::Notes),
};

constexpr std::array kBrowserByUrl{
    field("url", Column::Url),
    field("username", Column::Username),
    field("password", Column::Password),
    metadata("httpRealm"),
    metadata("formActionOrigin"),
    metadata("guid"),
    metadata("timeCreated"),
    metadata("timeLastUsed"),
    metadata("timePasswordChanged"),
};

// The browser layout by name comes before the one by address: both begin with a name that
// the other has.
constexpr std::array<KnownLayout, 4> kLayouts{{
    {kStandard, 6, false},
    {kBitwarden, kBitwarden.size(), false},
    {kBrowserByName, kBrowserByName.size(), false},
    {kBrowserByUrl, 3, true},
}};

std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

bool sameName(std::string_view a, std::string_view b) {
    a = trimmed(a);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

std::optional<CsvLayout> match(const KnownLayout& known, std::span<const std::string> header) {
    if (header.size() < known.leading)
        return std::nullopt;
    for (std::size_t i = 0; i < known.leading; ++i) {
        if (!sameName(header[i], known.names[i].name))
            return std::nullopt;
    }
    CsvLayout layout;
    layout.titleFromUrl = known.titleFromUrl;
    // A name given twice is taken once: the second column's data has no place.
    std::vector<bool> taken(known.names.size(), false);
    for (const std::string& name : header) {
        SourceColumn source{.use = ColumnUse::Unknown, .column = Column::Group, .name = name};
        for (std::size_t n = 0; n < known.names.size(); ++n) {
            if (!taken[n] && sameName(name, known.names[n].name)) {
                taken[n] = true;
                source.use = known.names[n].use;
                source.column = known.names[n].column;
                break;
            }
        }
        layout.columns.push_back(std::move(source));
    }
    return layout;
}

} // namespace

std::optional<CsvLayout> recognizeLayout(std::span<const std::string> header) {
    for (const KnownLayout& known : kLayouts) {
        if (std::optional<CsvLayout> layout = match(known, header))
            return layout;
    }
    return std::nullopt;
}

} // namespace tessarind::csv
