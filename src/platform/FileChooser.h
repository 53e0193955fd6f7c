#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessarind::platform {

// What a file dialog shows: its caption and the kinds of file it offers, in the desktop's
// filter form ("CSV files (*.csv)"); texts in UTF-8.
struct FileRequest {
    enum class Purpose { Open, Save };
    Purpose purpose = Purpose::Open;
    std::string caption;
    std::string filter;
    // For Save: the extension a name typed without one gets ("csv").
    std::string defaultSuffix;
    bool operator==(const FileRequest&) const = default;
};

// Lets the user pick a file through the desktop's file dialog, modal over the window it
// belongs to (see qt/DesktopFileChooser.h, the widgets part of this layer).
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file, or nothing when the user cancelled. A save dialog has already asked
    // whether to replace a file that exists.
    virtual std::optional<std::filesystem::path> choose(const FileRequest& request) = 0;
};

// Keeps every request and answers from a list given beforehand (a cancel once it is used
// up): for tests. `whileOpen` runs as if while the dialog were open, before the answer.
class RecordingFileChooser final : public FileChooser {
public:
    std::optional<std::filesystem::path> choose(const FileRequest& request) override {
        requests.push_back(request);
        if (whileOpen)
            whileOpen();
        if (answers.empty())
            return std::nullopt;
        std::optional<std::filesystem::path> answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<FileRequest> requests;
    std::function<void()> whileOpen;
};

} // namespace tessarind::platform
