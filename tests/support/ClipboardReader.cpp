/*
 * Asks a fresh probe process on the virtual desktop for each reading, and repeats the question
 * until the wanted line comes back.
 */
#include "support/ClipboardReader.h"

#include "support/BuiltPrograms.h"
#include "support/VirtualDesktop.h"

#include <QDeadlineTimer>
#include <QTest>

namespace tessarind::testing {

QByteArray ClipboardReader::read(const char* expected) const {
    auto probe = desktop_.run(TESSARIND_TEST_CLIPBOARD_PROBE, {"read", expected});
    if (!probe->waitForFinished(10000)) {
        probe->kill();
        probe->waitForFinished();
        return {};
    }
    return probe->readAllStandardOutput().trimmed();
}

bool ClipboardReader::readsWithin(const char* expected, const QByteArray& state,
                                  int milliseconds) const {
    // The first reading happens even with 0 milliseconds, since the deadline is looked at only
    // after an answer that did not match.
    QDeadlineTimer deadline(milliseconds);
    while (read(expected) != state) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

} // namespace tessarind::testing
