#pragma once

#include "cli/Output.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessarind::records {
class ProfileAccess;
}

namespace tessarind::cli {

// The records as the store holds them, deciphered in memory (no file is written), and the
// login password the user gave for them.
struct Login {
    std::unique_ptr<records::ProfileAccess> profile;
    std::string password;

    Login();
    Login(Login&&) noexcept;
    Login& operator=(Login&&) noexcept;
    ~Login();
};

// Reads the store of `folder`, asks for the user's password ("Password for alice: ") on the
// terminal, or takes the first line of standard input with `passwordStdin`, and checks it.
// On failure it has said why and returns the exit code.
ExitCode logIn(const std::filesystem::path& folder, bool passwordStdin, Login& login);

// For a write command, which checks the password against the store it opens: with
// `passwordStdin` only the password is read (the store is deciphered once, by the open), and
// `login.profile` stays empty; otherwise as logIn(), as the question names the user.
ExitCode logInToWrite(const std::filesystem::path& folder, bool passwordStdin, Login& login);

// Whether `typed` is the user's password in `profile`, exactly.
bool isUsersPassword(const records::ProfileAccess& profile, std::string_view typed);

// A new password for a record: asked twice on the terminal without echo when standard input
// is one, else the next line of standard input. Nothing when none was given (said why).
std::optional<std::string> readEntryPassword();

} // namespace tessarind::cli
