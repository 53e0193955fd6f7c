#pragma once

#include "cli/Output.h"
#include "records/Session.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace tessarind::cli {

// A write command's hold on the store: the folder taken and the store opened through the
// same session as the window's, the one save, and the folder left at rest on every way out.
// A request to end (SIGTERM, Ctrl+C) while it is held is taken at the next step: no save is
// begun after it, a save under way is finished, and the folder is closed the normal way.
class WriteSession {
public:
    explicit WriteSession(const std::filesystem::path& folder);
    WriteSession(const WriteSession&) = delete;
    WriteSession& operator=(const WriteSession&) = delete;
    ~WriteSession();

    // Opens the store and checks the user's password against what it holds now.
    ExitCode open(std::string_view password);
    // Asks for the login password, runs `afterLogin` (which reads any further input and says
    // why it failed), then opens the store: every write command's start. The folder is left
    // at rest on every failure.
    ExitCode logInAndOpen(bool passwordStdin, const std::function<bool()>& afterLogin = {});
    records::Session& session() { return session_; }
    // Saves the batch; says so when it failed or the command was asked to end first.
    ExitCode save(const platform::IniWrites& writes);
    // An import's batch and the records its blocks add.
    ExitCode save(const platform::IniAppend& batch,
                  std::span<const records::AppendedRecord> appended);
    // Before any other change that commits: kFailed (told) when the command was asked to end.
    ExitCode mayChange();
    // Returns the folder to rest and tells what could not be put right; `result` unless that
    // failed.
    ExitCode close(ExitCode result);

private:
    // save() with `saved` doing the session's save.
    ExitCode saveWith(const std::function<bool()>& saved);
    bool endRequested();

    records::Session session_;
    int terminationFd_ = -1;
    bool endRequested_ = false;
    bool closed_ = false;
};

} // namespace tessarind::cli
