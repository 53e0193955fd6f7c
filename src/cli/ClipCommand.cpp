// clip: the one command that needs the display. The value goes through the window's own
// clipboard code: the clipboard selection only, marked secret, cleared after the wait.
#include "cli/Commands.h"
#include "cli/FieldNames.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/RecordLookup.h"
#include "clipboard/SecretClipboard.h"
#include "platform/SecretWipe.h"
#include "platform/TerminationSignals.h"
#include "records/Categories.h"
#include "records/Options.h"
#include "records/ProfileAccess.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <string>

namespace tessarind::cli {

// Settles what can be refused from the arguments alone first (the reference, the field, the
// seconds), so a typing mistake is reported before the store is read or a password asked for. The
// display is opened last, once there is a value to copy: a failed login, an unknown record or an
// empty field ends the command without it.
ExitCode copyField(const Arguments& arguments, const std::filesystem::path& folder) {
    const std::optional<RecordReference> reference = referenceOrTell(arguments.operands[0]);
    if (!reference)
        return kUsage;
    const records::CategoryDescription& category = *reference->category;
    const std::string* attribute = arguments.value("attribute");
    // Nothing comes back in two cases, told apart below by `attribute`: the named field is not in
    // this category, or no field was named and the category has no password.
    const std::optional<int> column =
        attribute ? fieldColumn(category, *attribute) : passwordColumn(category);
    if (!column)
        return usageError(attribute ? std::string(categoryName(category)) +
                                          " records have no field " + *attribute + "."
                                    : std::string(categoryName(category)) +
                                          " records have no password: name a field with -a.");
    std::optional<int> seconds;
    if (arguments.operands.size() > 1) {
        // 0 is a valid count with its own meaning below, so an operand that was left out is kept
        // apart from it as an unset `seconds`.
        seconds = parseCount(arguments.operands[1]);
        if (!seconds || *seconds > records::kMaxClipboardSeconds)
            return usageError("SECONDS runs from 0 to " +
                              std::to_string(records::kMaxClipboardSeconds) + ".");
    }
    Login login;
    // The test relies on kDone being zero: any other exit code counts as true and is passed on.
    if (const ExitCode failed = logIn(folder, arguments.passwordStdin, login))
        return failed;
    Lookup lookup = lookUpRecord(*login.profile, *reference);
    if (!lookup.found)
        return lookup.failure;
    // The default wait is an option kept in the store, so it can be read only after the login has
    // filled `login.profile`.
    if (!seconds)
        seconds = records::readOptions(*login.profile).clipboardSeconds;
    // The cells of all records lie in one flat list, record after record, and record numbers start
    // at 1. With 6 fields in a category, column 2 of record 3 is cell (3 - 1) * 6 + 2 = 14.
    const std::size_t cell =
        static_cast<std::size_t>(lookup.found->number - 1) * category.fields.size() +
        static_cast<std::size_t>(*column);
    const std::string_view value = lookup.found->records.cells[cell];
    if (value.empty()) {
        tell("The field is empty. Nothing was copied.");
        return kFailed;
    }

    // Ctrl+C, or any request to end, clears the copy at once.
    const int terminationFd = platform::routeTerminationSignalsToDescriptor();
    // QGuiApplication takes `argc` by reference and goes on using `argv`, so these locals have to
    // be declared before `app` and outlive it.
    int argc = 1;
    char name[] = "tessarind-cli";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    clipboard::SecretClipboard clipboard(QGuiApplication::clipboard());
    // The clipboard's data shares this text's buffer: the clipboard code wipes it when it
    // lets the copy go.
    clipboard.copy(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())), *seconds);
    const std::string what = referenceOf(category, lookup.found->number) + " " +
                             std::string(fieldNameOf(category, *column));
    // Without a wait no event loop is run: the command returns right after handing the copy over.
    if (*seconds == 0) {
        // Kept, as the option means: the clipboard manager takes it over at exit.
        clipboard.leaveCopy();
        tell("Copied " + what + ".");
        return kDone;
    }
    tell("Copied " + what + ". The clipboard clears in " + std::to_string(*seconds) +
         " s (Ctrl+C clears it now).");
    // The wait is the event loop started below; the countdown ends it on reaching 0.
    QObject::connect(&clipboard, &clipboard::SecretClipboard::countdown, &app, [](int secondsLeft) {
        if (secondsLeft == 0)
            QGuiApplication::quit();
    });
    QSocketNotifier termination(terminationFd, QSocketNotifier::Read);
    // With no descriptor (a negative number) the notifier is switched off, and the countdown is
    // what ends the wait.
    termination.setEnabled(terminationFd >= 0);
    QObject::connect(&termination, &QSocketNotifier::activated, &app, [&clipboard, terminationFd] {
        // Drained first, since a descriptor with unread data would keep activating the notifier.
        platform::drainTerminationDescriptor(terminationFd);
        clipboard.clearIfOurs();
        QGuiApplication::quit();
    });
    QGuiApplication::exec();
    // Runs however the loop ended, so after a termination request it is the second call.
    clipboard.clearIfOurs();
    return kDone;
}

} // namespace tessarind::cli
