#include "identity/PasswordDigest.h"

#include "platform/KernelRandom.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>
#include <span>
#include <system_error>

namespace tessarind::identity {

namespace {

constexpr int kSaltWords = 4;

} // namespace

PasswordDigest::PasswordDigest(const QString& password) {
    std::array<quint32, kSaltWords> salt{};
    try {
        platform::KernelRandom().fill(std::as_writable_bytes(std::span(salt)));
    } catch (const std::system_error&) {
        // The salt only has to differ from run to run; a lock must not fail for want of the
        // kernel's bytes, so the toolkit's generator stands in.
        QRandomGenerator::system()->fillRange(salt.data(), kSaltWords);
    }
    salt_ = QByteArray(reinterpret_cast<const char*>(salt.data()),
                       static_cast<qsizetype>(sizeof(salt)));
    digest_ = digestOf(password);
}

bool PasswordDigest::matches(const QString& typed) const {
    return digestOf(typed) == digest_;
}

QByteArray PasswordDigest::digestOf(const QString& text) const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt_);
    QByteArray bytes = text.toUtf8();
    hash.addData(bytes);
    // The typed password's bytes go with this call. Volatile, so that the writes stay.
    auto* written = reinterpret_cast<volatile char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        written[i] = 0;
    return hash.result();
}

} // namespace tessarind::identity
