#pragma once

#include "forms/MessageService.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace tessarind::testing {

// A message service that shows nothing: it keeps every message and question in order, and
// answers questions from a list given beforehand (No once the list is used up).
class RecordedMessages final : public forms::MessageService {
public:
    void tell(QWidget* parent, const forms::Message& message) override;
    bool ask(QWidget* parent, const forms::Message& question) override;

    void answerNext(bool yes) { answers_.append(yes); }

    const QList<forms::Message>& all() const { return messages_; }
    QStringList texts() const;

    // Runs as if while each message or question were on screen, once it is recorded.
    std::function<void(const forms::Message&)> whileShown;

private:
    QList<forms::Message> messages_;
    QList<bool> answers_;
};

} // namespace tessarind::testing
