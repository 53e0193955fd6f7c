#include "csv/CsvLayout.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tessarind::csv {

namespace {

struct NamedColumn {
    std::string_view name;
    ColumnUse use;
    Column column;
    bool severalAddresses = false;
};

constexpr NamedColumn field(std::string_view name, Column column) {
    return {name, ColumnUse::Field, column};
}
constexpr NamedColumn metadata(std::string_view name) {
    return {name, ColumnUse::Metadata, Column::Group};
}

// Every name we know, each field's names in order of preference. Bitwarden's login_uri
// lists every address of a login in one field.
constexpr std::array kNames{
    field("title", Column::Title),
    field("name", Column::Title),
    field("account", Column::Title),
    field("username", Column::Username),
    field("login_username", Column::Username),
    field("user name", Column::Username),
    field("login name", Column::Username),
    field("login", Column::Username),
    field("password", Column::Password),
    field("login_password", Column::Password),
    field("url", Column::Url),
    NamedColumn{"login_uri", ColumnUse::Field, Column::Url, true},
    field("uri", Column::Url),
    field("website", Column::Url),
    field("web site", Column::Url),
    field("notes", Column::Notes),
    field("note", Column::Notes),
    field("extra", Column::Notes),
    field("comments", Column::Notes),
    field("group", Column::Group),
    field("folder", Column::Group),
    field("grouping", Column::Group),
    field("collections", Column::Group),
    field("POP3 server", Column::Pop3Server),
    field("SMTP server", Column::SmtpServer),
    field("Info 1", Column::Info1),
    field("Info 2", Column::Info2),
    field("Info 3", Column::Info3),
    field("Info 4", Column::Info4),
    NamedColumn{"totp", ColumnUse::Totp, Column::Totp},
    NamedColumn{"otpauth", ColumnUse::Totp, Column::Totp},
    NamedColumn{"login_totp", ColumnUse::Totp, Column::Totp},
    NamedColumn{"type", ColumnUse::RecordType, Column::Group},
    metadata("icon"),
    metadata("last modified"),
    metadata("created"),
    metadata("favorite"),
    metadata("fav"),
    metadata("reprompt"),
    metadata("archived"),
    metadata("tags"),
    metadata("httpRealm"),
    metadata("formActionOrigin"),
    metadata("guid"),
    metadata("timeCreated"),
    metadata("timeLastUsed"),
    metadata("timePasswordChanged"),
};

// The columns that only our own exports have.
constexpr std::array kOwnColumns{Column::Pop3Server, Column::SmtpServer, Column::Info1,
                                 Column::Info2,      Column::Info3,      Column::Info4};

// Whether two names are the same but for ASCII case and blanks.
bool sameName(std::string_view a, std::string_view b) {
    const auto notBlank = [](char c) { return c != ' ' && c != '\t'; };
    auto x = std::find_if(a.begin(), a.end(), notBlank);
    auto y = std::find_if(b.begin(), b.end(), notBlank);
    while (x != a.end() && y != b.end()) {
        if (platform::toLowerAscii(*x) != platform::toLowerAscii(*y))
            return false;
        x = std::find_if(x + 1, a.end(), notBlank);
        y = std::find_if(y + 1, b.end(), notBlank);
    }
    return x == a.end() && y == b.end();
}

// The place in kNames of the name `header` goes by, or nothing.
std::optional<std::size_t> knownName(std::string_view header) {
    for (std::size_t n = 0; n < kNames.size(); ++n) {
        if (sameName(header, kNames[n].name))
            return n;
    }
    return std::nullopt;
}

bool takesOneColumn(ColumnUse use) {
    return use == ColumnUse::Field || use == ColumnUse::Totp || use == ColumnUse::RecordType;
}

} // namespace

std::optional<CsvLayout> recognizeLayout(std::span<const std::string> header) {
    std::vector<std::optional<std::size_t>> names;
    for (const std::string& name : header)
        names.push_back(knownName(name));
    // Of the columns that one field goes by, the one of its most usual name is taken (the
    // first of them, for a name given twice); the others hold data we have no place for.
    const auto isTaken = [&](std::size_t c) {
        const NamedColumn& mine = kNames[*names[c]];
        for (std::size_t other = 0; other < header.size(); ++other) {
            if (other == c || !names[other])
                continue;
            const NamedColumn& theirs = kNames[*names[other]];
            if (theirs.use == mine.use && theirs.column == mine.column &&
                (*names[other] < *names[c] || (*names[other] == *names[c] && other < c)))
                return false;
        }
        return true;
    };
    CsvLayout layout;
    for (std::size_t c = 0; c < header.size(); ++c) {
        SourceColumn source{.use = ColumnUse::Unknown, .column = Column::Group, .name = header[c]};
        if (names[c]) {
            const NamedColumn& known = kNames[*names[c]];
            if (!takesOneColumn(known.use) || isTaken(c)) {
                source.use = known.use;
                source.column = known.column;
                source.severalAddresses = known.severalAddresses;
            }
        }
        layout.columns.push_back(std::move(source));
    }
    const auto has = [&layout](Column column) {
        return std::any_of(layout.columns.begin(), layout.columns.end(),
                           [column](const SourceColumn& source) {
                               return source.use == ColumnUse::Field && source.column == column;
                           });
    };
    if (!has(Column::Password) || (!has(Column::Title) && !has(Column::Url)))
        return std::nullopt;
    layout.ownExport = std::all_of(kOwnColumns.begin(), kOwnColumns.end(), has);
    return layout;
}

bool namesAKnownColumn(std::span<const std::string> row) {
    // A file cut at semicolons or tabs (a spreadsheet's other export) reads as one field per
    // line: its pieces are names too.
    for (const std::string& field : row) {
        const std::string_view text(field);
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find_first_of(";\t", start);
            if (end == std::string_view::npos)
                end = text.size();
            if (knownName(text.substr(start, end - start)))
                return true;
            start = end + 1;
        }
    }
    return false;
}

} // namespace tessarind::csv
