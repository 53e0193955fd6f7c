#pragma once

#include <string_view>

namespace tessarind::records {
struct CategoryDescription;
}

namespace tessarind::csv {

// The category that a file's group picks: by the last element of a group path ("Root/E-mail",
// "Passwords\Banking"), without regard to case. Our own group names, "e-mail", "email" and
// "mail" pick the e-mail accounts; "miscellaneous", "misc", "notes" and "secure notes" the
// miscellaneous records; anything else, an empty group included, the web sites.
const records::CategoryDescription& categoryOfGroup(std::string_view group);

} // namespace tessarind::csv
