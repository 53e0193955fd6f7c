#pragma once

#include "forms/MessageService.h"

#include <memory>

namespace tessarind::mainwin {

// The main window's message service: the one it was given until the program is asked to end
// by a signal (at logout, say), where nobody may be there to answer. From then on nothing is
// shown, every question is answered No, and the boxes already open are closed as if so.
class EndingMessages final : public forms::MessageService {
public:
    explicit EndingMessages(std::shared_ptr<forms::MessageService> shown);

    void silence();

    void tell(QWidget* parent, const forms::Message& message) override;
    bool ask(QWidget* parent, const forms::Message& question) override;

private:
    std::shared_ptr<forms::MessageService> shown_;
    bool silenced_ = false;
};

} // namespace tessarind::mainwin
