/*
 * Obtains passwords and checks the login password against the one in the store. A login reads the
 * store into memory, builds the profile from it, looks up the user, asks for the password,
 * compares it and then keeps both profile and password in Login. Typed text sits in optionals
 * watched by a guard that wipes them on every return, and Login wipes the password it keeps when
 * it is destroyed. Failures are told to the user here, so callers only pass the exit code on.
 */
#include "cli/Login.h"

#include "cli/Messages.h"
#include "platform/IniDocument.h"
#include "platform/SecretWipe.h"
#include "platform/TerminalInput.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "store/PlainReading.h"

namespace tessarind::cli {

namespace {

// A secret that is wiped whatever way the scope is left.
struct WipedOnExit {
    // A reference, so the guard also covers text that is assigned after it was set up. It has to
    // be declared after the string it watches: locals are destroyed in reverse order, and the
    // string must still exist when the guard runs.
    std::optional<std::string>& text;
    ~WipedOnExit() {
        if (text)
            platform::wipeString(*text);
    }
};

} // namespace

// Defined here and not in the header, where ProfileAccess is only declared: deleting it through
// the unique_ptr needs the complete type.
Login::Login() = default;
Login::Login(Login&&) noexcept = default;
Login& Login::operator=(Login&&) noexcept = default;
Login::~Login() {
    platform::wipeString(password);
}

bool isUsersPassword(const records::ProfileAccess& profile, std::string_view typed) {
    std::string stored = profile.ReadProfileValue("General", "PWord", "");
    // The result is kept in a variable so that the stored password can be wiped before returning.
    const bool same = stored == typed;
    platform::wipeString(stored);
    return same;
}

ExitCode logIn(const std::filesystem::path& folder, bool passwordStdin, Login& login) {
    store::PlainReading reading = store::readStorePlain(folder);
    switch (reading.outcome) {
    case store::PlainReading::Outcome::Read:
        break;
    case store::PlainReading::Outcome::Failed:
        tell(kStoreNotRead);
        return kFailed;
    case store::PlainReading::Outcome::UnsafeFile:
        tell(unsafeFile(reading.unsafeFile.string()));
        return kFailed;
    case store::PlainReading::Outcome::UntrustedFile:
        tell(untrustedFile(reading.untrustedFile.file.string(), reading.untrustedFile.mend));
        return kFailed;
    }
    // The text is moved into the document, so `reading.text` is not to be used after this.
    login.profile =
        std::make_unique<records::ProfileAccess>(platform::IniDocument(std::move(reading.text)));
    // Looked up before the question, so that a store without a user ends the login without asking
    // for a password.
    const std::optional<std::string> name = login.profile->storedValue("General", "UName");
    if (!name) {
        tell(kNoUser);
        return kFailed;
    }
    std::optional<std::string> typed;
    const WipedOnExit wiped{typed};
    if (passwordStdin) {
        typed = platform::readStandardInputLine();
    } else {
        typed = platform::askTerminalHidden(
            "Password for " + login.profile->ReadProfileValue("General", "UName", "") + ": ");
        // On this path no answer is reported as a missing terminal; the check after it is for
        // standard input that gave no line.
        if (!typed) {
            tell(kNoTerminal);
            return kFailed;
        }
    }
    if (!typed) {
        tell(kNoPasswordGiven);
        return kFailed;
    }
    if (!isUsersPassword(*login.profile, *typed)) {
        tell(kWrongPassword);
        return kFailed;
    }
    // A copy, so `typed` still holds its own text for the guard to wipe.
    login.password = *typed;
    return kDone;
}

ExitCode logInToWrite(const std::filesystem::path& folder, bool passwordStdin, Login& login) {
    if (!passwordStdin)
        return logIn(folder, passwordStdin, login);
    std::optional<std::string> typed = platform::readStandardInputLine();
    const WipedOnExit wiped{typed};
    if (!typed) {
        tell(kNoPasswordGiven);
        return kFailed;
    }
    login.password = *typed;
    return kDone;
}

std::optional<std::string> readEntryPassword() {
    // With --password-stdin the login has to come first: it takes one line, and this takes the one
    // after it.
    if (!platform::standardInputIsTerminal()) {
        std::optional<std::string> line = platform::readStandardInputLine();
        if (!line)
            tell(kNoPasswordGiven);
        return line;
    }
    std::optional<std::string> first = platform::askTerminalHidden("Password: ");
    std::optional<std::string> second;
    const WipedOnExit wipedFirst{first};
    const WipedOnExit wipedSecond{second};
    // The second question is skipped when the first got no answer.
    if (first)
        second = platform::askTerminalHidden(std::string(records::kPasswordConfirmLabel) + " ");
    if (!first || !second) {
        tell(kNoPasswordGiven);
        return std::nullopt;
    }
    if (*first != *second) {
        tell(std::string(kPasswordsDiffer) + ".");
        return std::nullopt;
    }
    // A separate copy on purpose of the guard: if `first` itself were returned, it could be built
    // in place as the result and then be wiped on the way out. Wiping the returned text is up to
    // the caller.
    return std::optional<std::string>(*first);
}

} // namespace tessarind::cli
