// The start-up path over arbitrary working-copy bytes: enciphered into a store, deciphered by
// the store's open into the working copy, then read as start-up and the grid fills read it:
// the user, the password's check, every category's record count and, for a count that makes
// sense, every field of every record.
#include "fuzz/FuzzFolder.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordCount.h"
#include "records/Utf8.h"
#include "store/CipherKey.h"
#include "store/Store.h"
#include "store/StoreCipher.h"
#include "store/StoreFiles.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

using namespace tessarind;

namespace {

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = fuzzing::scratchFolder();
    static const store::StoreFiles files(folder);
    static records::ProfileAccess profile(files.workingCopy);

    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto* first = reinterpret_cast<unsigned char*>(bytes.data());
    store::applyStoreKeystream({first, bytes.size()}, store::kCipherKey);
    writeFile(files.store, bytes);
    // A stand-in for the parked encryptor: nothing here commits, so it never runs.
    writeFile(files.parkedEncryptor, "");

    store::Store opened(folder);
    if (opened.open() != store::OpenOutcome::Opened)
        __builtin_trap(); // every store deciphers into a working copy
    const std::string name = profile.ReadProfileValue("General", "UName", "");
    const std::string password = profile.ReadProfileValue("General", "PWord", "");
    (void)records::isTypableText(password);
    if (name.size() > 4 * records::kMaxValueCharacters)
        __builtin_trap(); // a value reads back as at most 255 characters
    for (const records::CategoryDescription& category : records::categories()) {
        const std::optional<int> count = records::readRecordCount(profile, category);
        if (!count || *count > 50)
            continue;
        std::string key;
        for (int record = 1; record <= *count; ++record) {
            for (const records::FieldDescription& field : category.fields) {
                records::formRecordKey(key, field.prefix, record);
                (void)profile.ReadProfileValue(category.section, key, "");
            }
        }
    }
    if (!opened.close())
        __builtin_trap(); // nothing was changed, so nothing can have failed to save
    return 0;
}
