// Version information that Linux tools can read: `readelf -n` shows it as an ELF note named
// "Tessarind", and `strings` finds the text.
#include <cstdint>

namespace {

constexpr char kVersionText[] =
    "FileVersion=1.00 (1.0.0.0)\n"
    "ProductVersion=1.00 (1.0.0.0)\n"
    "CompanyName=Marrowind Software\n"
    "ProductName=Tessarind Internal File\n"
    "Comments=Not a stand-alone program file. Do not execute manually. Doing so will corrupt "
    "data.\n";

constexpr std::uint32_t padded(std::uint32_t size) {
    return (size + 3U) & ~3U;
}

struct VersionNote {
    std::uint32_t nameSize = sizeof("Tessarind");
    std::uint32_t descriptionSize = sizeof(kVersionText);
    std::uint32_t type = 1;
    char name[padded(sizeof("Tessarind"))] = "Tessarind";
    char description[padded(sizeof(kVersionText))] = {};
};

constexpr VersionNote makeNote() {
    VersionNote note;
    for (std::uint32_t i = 0; i < sizeof(kVersionText); ++i)
        note.description[i] = kVersionText[i];
    return note;
}

[[gnu::used, gnu::section(".note.tessarind.version"),
  gnu::aligned(4)]] const VersionNote kVersionNote = makeNote();

} // namespace
