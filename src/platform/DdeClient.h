#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tessarind::platform {

// A conversation with a desktop service that takes execute commands: opened on a topic,
// given commands one after another, each acknowledged or refused, then closed.
class DdeClient {
public:
    virtual ~DdeClient() = default;
    // Opens a conversation on "application|topic"; false when no service answers.
    virtual bool open(const std::string& topic) = 0;
    // How long each command may take before it counts as refused.
    virtual void setTimeout(std::chrono::seconds wait) = 0;
    // True when the service acknowledged the command.
    virtual bool execute(const std::string& command) = 0;
    virtual void close() = 0;
};

// One conversation as a recording client saw it.
struct DdeConversation {
    std::string topic;
    std::vector<std::string> commands;
    std::vector<std::chrono::seconds> timeouts;
    bool closed = false;
};

// Keeps every conversation; hands each step on to `service` when one is given, and
// otherwise acknowledges everything.
class RecordingDdeClient final : public DdeClient {
public:
    explicit RecordingDdeClient(std::shared_ptr<DdeClient> service = nullptr)
        : service_(std::move(service)) {}

    bool open(const std::string& topic) override {
        conversations.push_back({topic, {}, {}, false});
        return service_ == nullptr || service_->open(topic);
    }
    void setTimeout(std::chrono::seconds wait) override {
        if (!conversations.empty())
            conversations.back().timeouts.push_back(wait);
        if (service_ != nullptr)
            service_->setTimeout(wait);
    }
    bool execute(const std::string& command) override {
        if (!conversations.empty())
            conversations.back().commands.push_back(command);
        return service_ == nullptr || service_->execute(command);
    }
    void close() override {
        if (!conversations.empty())
            conversations.back().closed = true;
        if (service_ != nullptr)
            service_->close();
    }

    // Every command of every conversation, in order.
    std::vector<std::string> allCommands() const {
        std::vector<std::string> all;
        for (const DdeConversation& conversation : conversations)
            all.insert(all.end(), conversation.commands.begin(), conversation.commands.end());
        return all;
    }

    std::vector<DdeConversation> conversations;

private:
    std::shared_ptr<DdeClient> service_;
};

} // namespace tessarind::platform
