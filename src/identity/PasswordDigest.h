#pragma once

#include <QByteArray>
#include <QString>

namespace tessarind::identity {

// What a login needs to recognise the user's password without keeping it: a salted digest.
// The program holds one while it is locked, in place of the password itself.
class PasswordDigest {
public:
    explicit PasswordDigest(const QString& password);

    // Exactly the password the digest was made of: case and blanks count.
    bool matches(const QString& typed) const;

private:
    QByteArray digestOf(const QString& text) const;

    QByteArray salt_;
    QByteArray digest_;
};

} // namespace tessarind::identity
