/*
 * Recognises a record by a digest of its fields instead of by its number, and carries typed texts
 * over from a change dialog's box names to the add dialog's. Taking the digest and searching for
 * it both build their text through recordFieldsText, so unchanged fields match wherever the record
 * now stands. That plain text is wiped as soon as it has been digested or compared.
 */
#include "mainwin/KeptDialog.h"

#include "forms/WipedText.h"
#include "platform/SecretWipe.h"
#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/ProfileAccess.h"

#include <string>

namespace tessarind::mainwin {

namespace {

// The record's stored fields, each ended by a line break (a value holds none), as Latin-1,
// which keeps every byte as it is whatever the value's encoding. The caller wipes it.
QString recordFieldsText(const records::ProfileAccess& profile,
                         const records::CategoryDescription& category, int record) {
    std::string fields;
    for (int column = 0; column < category.columnCount(); ++column) {
        std::string value = records::readField(profile, category, record, column);
        // The line break keeps neighbouring fields apart: "ab" and "c" would otherwise give the
        // same text as "a" and "bc".
        fields.append(value).push_back('\n');
        platform::wipeString(value);
    }
    QString text = QString::fromLatin1(fields.data(), static_cast<qsizetype>(fields.size()));
    platform::wipeString(fields);
    return text;
}

} // namespace

identity::PasswordDigest digestOfRecord(const records::ProfileAccess& profile,
                                        const records::CategoryDescription& category, int record) {
    QString text = recordFieldsText(profile, category, record);
    identity::PasswordDigest digest(text);
    forms::wipeText(text);
    return digest;
}

std::optional<int> findKeptRecord(const records::ProfileAccess& profile, const KeptDialog& kept,
                                  int recordCount) {
    // Main::keepTypedDialog sets a digest for a change dialog only.
    if (!kept.recordDigest)
        return std::nullopt;
    const records::CategoryDescription& category = records::categories()[kept.category];
    const auto batch = profile.readBatch();
    const auto isKept = [&](int record) {
        QString text = recordFieldsText(profile, category, record);
        const bool same = kept.recordDigest->matches(text);
        forms::wipeText(text);
        return same;
    };
    // Where it was, unless another program's change of the store moved it.
    if (kept.record >= 1 && kept.record <= recordCount && isKept(kept.record))
        return kept.record;
    // Records count from 1. With kept.record 3 and recordCount 5, a mismatch at 3 leads on to 1,
    // 2, 4 and 5; among identical records the lowest number wins here.
    for (int record = 1; record <= recordCount; ++record) {
        if (record != kept.record && isKept(record))
            return record;
    }
    return std::nullopt;
}

forms::PlainBoxTexts asAddDialogTexts(const records::CategoryDescription& category,
                                      const forms::PlainBoxTexts& changeTexts) {
    forms::PlainBoxTexts texts;
    for (const forms::PlainBoxText& kept : changeTexts) {
        for (const records::FieldDescription& field : category.fields) {
            // A box that is no field's changeBox is left out. The text is copied by pointer and
            // length into a buffer of its own, because Main::reopenKeptDialog wipes the originals
            // before it uses these.
            if (kept.box == QLatin1String(field.changeBox.data(),
                                          static_cast<qsizetype>(field.changeBox.size())))
                texts.push_back({QString::fromLatin1(field.addBox.data(),
                                                     static_cast<qsizetype>(field.addBox.size())),
                                 QString(kept.text.constData(), kept.text.size())});
        }
    }
    return texts;
}

} // namespace tessarind::mainwin
