// Feeds arbitrary bytes to the INI reader as a working copy, looks up what the program looks
// up, and checks that a clean value written into it reads back exactly.
#include "fuzz/FuzzFolder.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using tessarind::platform::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path = tessarind::fuzzing::scratchFolder() / "Tessarind.tmp";
    static IniFile ini(path);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A fresh file each time (a new inode), as after every start-up decipher.
    if (!tessarind::platform::replaceFileContents(path, bytes,
                                                  tessarind::platform::Durability::AtomicOnly))
        return 0;

    for (const char* section : {"General", "Web", "Email", "Misc", ""}) {
        for (const char* key : {"UName", "PWord", "Number", "SN1", "PW2", ""})
            (void)ini.value(section, key);
    }
    // A section and a key named by the input itself.
    const std::string_view head = bytes.substr(0, 8);
    (void)ini.value(head, head);

    const std::optional<std::string> text = ini.text();
    if (!text || *text != bytes)
        __builtin_trap(); // the file must read back as written

    // What a save writes must be what the next read finds.
    const std::string value = "v" + std::to_string(size) + " =;[\"";
    if (ini.write("Web", "SN1", value) && ini.value("Web", "SN1") != value)
        __builtin_trap();
    return 0;
}
