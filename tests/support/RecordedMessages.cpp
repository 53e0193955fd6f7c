/*
 * Both calls append to one list and then run the hook.
 */
#include "support/RecordedMessages.h"

namespace tessarind::testing {

void RecordedMessages::tell(QWidget*, const forms::Message& message) {
    messages_.append(message);
    if (whileShown)
        whileShown(message);
}

bool RecordedMessages::ask(QWidget*, const forms::Message& question) {
    messages_.append(question);
    if (whileShown)
        whileShown(question);
    // Taken after the hook, so the hook may still supply the answer; && keeps takeFirst() off an
    // empty list.
    return !answers_.isEmpty() && answers_.takeFirst();
}

QStringList RecordedMessages::texts() const {
    QStringList result;
    for (const forms::Message& message : messages_)
        result.append(message.text);
    return result;
}

} // namespace tessarind::testing
