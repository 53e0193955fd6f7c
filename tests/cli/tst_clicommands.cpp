// tessarind-cli run as a child process on a store in a temporary program folder: what each
// command prints and changes, its refusals, and the folder left at rest every time.
#include "CliRun.h"
#include "platform/FolderLock.h"
#include "store/CipherKey.h"
#include "store/StoreCipher.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using tessarind::testing::CliFolder;
using tessarind::testing::CliResult;

namespace {

// Test-only dummy secrets. Two records whose names differ only in case, one named by digits,
// one with a '/' in its name and one without a name.
const std::string kStore = "[General]\nUName=alice\nPWord=pw 1\n"
                           "[Options]\nClipboardSeconds=2\n"
                           "[Web]\nNumber=7\n"
                           "SN1=MyBank\nSA1=https://bank.example\nUN1=alice\nPW1=dummy-bank\n"
                           "NC1=main account\n"
                           "SN2=Café\nSA2=\nUN2=bob\nPW2=dummy-cafe\nNC2=\n"
                           "SN3=Mail\nSA3=\nUN3=carol\nPW3=dummy-mail\nNC3=\n"
                           "SN4=mail\nSA4=\nUN4=dave\nPW4=dummy-mail2\nNC4=\n"
                           "SN5=3\nSA5=\nUN5=eve\nPW5=dummy-three\nNC5=\n"
                           "SN6=a/b\nSA6=\nUN6=\nPW6=dummy-slash\nNC6=\n"
                           "SN7=\nSA7=\nUN7=zed\nPW7=dummy-blank\nNC7=\n"
                           "[Email]\nNumber=1\n"
                           "SN1=Work\nPO1=pop.example\nSM1=smtp.example\nUN1=alice@work\n"
                           "PW1=dummy-work\nNC1=\n"
                           "[Misc]\nNumber=1\n"
                           "MN1=Locker\nIn1=12-34\nMI1=\nMIn1=\nInf1=\nNC1=gym\n";

// The line that answers the login, equal to PWord in kStore; the space inside it belongs to the
// password.
const QByteArray kLogin = "pw 1\n";

// Puts the flag right after the command, so {"show", "web/1"} becomes show --password-stdin web/1.
// The list must already hold the command, since the insertion is at index 1.
QStringList withStdin(QStringList arguments) {
    arguments.insert(1, QStringLiteral("--password-stdin"));
    return arguments;
}

} // namespace

// Each run is a process of its own, so one command passes its result to the next only through the
// files in the folder. That is why many tests write with one run and check with a second one or
// with decipheredStore().
class CliCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows, so a test may change the store
    // freely and a newly added web record is always number 8.
    void init() {
        folder_ = std::make_unique<CliFolder>();
        folder_->writeStore(kStore);
    }
    void cleanup() { folder_.reset(); }

    // The columns are reference, name and user name, separated by tabs. An empty value keeps its
    // column: web/6 ends in a tab and web/7 has two tabs in a row. Misc records have no user name
    // and so no third column.
    void listsRecordsWithoutPasswords() {
        const CliResult all = folder_->run(withStdin({"ls"}), kLogin);
        QCOMPARE(all.exitCode, 0);
        QCOMPARE(all.out, QByteArray("web/1\tMyBank\talice\n"
                                     "web/2\tCafé\tbob\n"
                                     "web/3\tMail\tcarol\n"
                                     "web/4\tmail\tdave\n"
                                     "web/5\t3\teve\n"
                                     "web/6\ta/b\t\n"
                                     "web/7\t\tzed\n"
                                     "email/1\tWork\talice@work\n"
                                     "misc/1\tLocker\n"));
        // The passwords in kStore all begin with this word, so one search covers them all.
        QVERIFY(!all.out.contains("dummy"));
        const CliResult misc = folder_->run(withStdin({"ls", "misc"}), kLogin);
        QCOMPARE(misc.out, QByteArray("misc/1\tLocker\n"));
        QVERIFY(folder_->isAtRestBesideCli());
    }

    void showsFieldsWithTheDialogLabels() {
        // Without -s the password appears as eight stars, which do not give away its length:
        // dummy-bank has ten characters.
        const CliResult masked = folder_->run(withStdin({"show", "web/1"}), kLogin);
        QCOMPARE(masked.exitCode, 0);
        QCOMPARE(masked.out, QByteArray("Account name: MyBank\n"
                                        "URL: https://bank.example\n"
                                        "User name: alice\n"
                                        "Password: ********\n"
                                        "Notes: main account\n"));
        // The fields follow the category, so an email record adds its two servers. Empty notes
        // still get their line, with a space after the colon.
        const CliResult shown = folder_->run(withStdin({"show", "-s", "email/Work"}), kLogin);
        QCOMPARE(shown.out, QByteArray("Account name: Work\n"
                                       "POP3 server: pop.example\n"
                                       "SMTP server: smtp.example\n"
                                       "User name: alice@work\n"
                                       "Password: dummy-work\n"
                                       "Notes: \n"));
        // Asking for one field prints its bare value without a label, and a password is not masked
        // even though -s is missing.
        const CliResult alone =
            folder_->run(withStdin({"show", "-a", "password", "web/MyBank"}), kLogin);
        QCOMPARE(alone.exitCode, 0);
        QVERIFY(alone.out == "dummy-bank\n");
        QVERIFY(alone.err.isEmpty());
        QVERIFY(folder_->isAtRestBesideCli());
    }

    void namesRecords_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("number") << "web/2" << QByteArray("Café");
        QTest::newRow("exact name") << "web/Café" << QByteArray("Café");
        // Folding drops both case and accents, so CAFE reaches record 2.
        QTest::newRow("case and accents folded") << "web/CAFE" << QByteArray("Café");
        // Records 3 and 4 are the same once folded, but Mail is spelled exactly like record 3,
        // which wins. The refusals below cover web/MAIL, which is exact for neither.
        QTest::newRow("exact beats folded") << "web/Mail" << QByteArray("Mail");
        // Digits alone are taken as a record number, so web/3 would give Mail. The equals sign
        // makes them a name and leads to record 5.
        QTest::newRow("digits as a name") << "web/=3" << QByteArray("3");
        // Only the first slash separates the category; the rest, a/b, is the name.
        QTest::newRow("slash in the name") << "web/a/b" << QByteArray("a/b");
        // Record 7 has no name to ask for, and web/ alone is refused, so its number is the way to
        // it.
        QTest::newRow("empty name by number") << "web/7" << QByteArray("");
        QTest::newRow("misc") << "misc/locker" << QByteArray("Locker");
    }

    void namesRecords() {
        QFETCH(QString, reference);
        QFETCH(QByteArray, title);
        const CliResult result =
            folder_->run(withStdin({"show", "-a", "title", reference}), kLogin);
        // Compared before the exit code so that a failure shows the command's own message.
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        // An empty title still prints its line end, so web/7 gives a single newline.
        QCOMPARE(result.out, title + "\n");
    }

    void searchFoldsAndSkipsPasswords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("found");
        // Matches are printed in the same columns as ls.
        QTest::newRow("folded") << "CAFE" << QByteArray("web/2\tCafé\tbob\n");
        // The text is found in the POP3 server, a field that the printed line does not show.
        QTest::newRow("any field") << "pop.EX" << QByteArray("email/1\tWork\talice@work\n");
        QTest::newRow("notes") << "gym" << QByteArray("misc/1\tLocker\n");
        // This is the whole password of web/1. Finding nothing is not an error: the exit code
        // stays 0 and the output is empty.
        QTest::newRow("password never") << "dummy-bank" << QByteArray();
    }

    void searchFoldsAndSkipsPasswords() {
        QFETCH(QString, text);
        QFETCH(QByteArray, found);
        const CliResult result = folder_->run(withStdin({"search", text}), kLogin);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, found);
    }

    // The exit code tells two kinds of refusal apart. 2 means the arguments themselves are wrong,
    // such as an unknown option or a missing name; 1 means they were understood but the password,
    // the store or a file did not allow the command. A new row should keep to this split.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no such number") << withStdin({"show", "web/9"}) << kLogin << 1
                                        << QByteArray("There is no record web/9.");
        QTest::newRow("no such name") << withStdin({"show", "web/Nobody"}) << kLogin << 1
                                      << QByteArray("There is no record web/Nobody.");
        // MAIL equals neither Mail nor mail but folds to both, so the command names the candidates
        // by number instead of choosing one.
        QTest::newRow("ambiguous name")
            << withStdin({"show", "web/MAIL"}) << kLogin << 1
            << QByteArray("Several records are named web/MAIL: web/3, web/4.");
        QTest::newRow("wrong password") << withStdin({"ls"}) << QByteArray("pw\n") << 1
                                        << QByteArray("The password is not correct.");
        // Differs from the right password only in case, which shows that passwords are compared
        // exactly, unlike record names.
        QTest::newRow("wrong password for a write")
            << withStdin({"rm", "web/1"}) << QByteArray("PW 1\n") << 1
            << QByteArray("The password is not correct.");
        // The child has no controlling terminal because CliFolder::start() gives it a new session.
        // The right password is waiting in the pipe, but without the flag it is not used, and the
        // message names the flag.
        QTest::newRow("no terminal, no flag")
            << QStringList{"ls"} << kLogin << 1 << QByteArray("--password-stdin");
        QTest::newRow("no password on stdin")
            << withStdin({"ls"}) << QByteArray() << 1 << QByteArray("No password was given.");
        QTest::newRow("bad option") << withStdin({"show", "--frobnicate", "web/1"}) << kLogin << 2
                                    << QByteArray("Unknown option for show: --frobnicate.");
        QTest::newRow("unknown command")
            << QStringList{"list"} << kLogin << 2 << QByteArray("Unknown command: list.");
        QTest::newRow("missing record")
            << withStdin({"show"}) << kLogin << 2 << QByteArray("Missing arguments.");
        QTest::newRow("no category")
            << withStdin({"show", "shop/x"}) << kLogin << 2 << QByteArray("web/NAME");
        QTest::newRow("empty name")
            << withStdin({"show", "web/"}) << kLogin << 2 << QByteArray("by its number");
        // pop3 is a field of email records, so the name is known and is refused only for this
        // category.
        QTest::newRow("field the category lacks")
            << withStdin({"show", "-a", "pop3", "web/1"}) << kLogin << 2
            << QByteArray("web records have no field pop3.");
        QTest::newRow("add option the category lacks")
            << withStdin({"add", "--url", "x", "misc/New"}) << kLogin << 2
            << QByteArray("misc records have no field url");
        // A record made by add gets the next free number, so digits cannot choose one. The message
        // offers web/=12 for a record really named 12.
        QTest::newRow("add by number")
            << withStdin({"add", "web/12"}) << kLogin << 2 << QByteArray("web/=12");
        QTest::newRow("-p with -g")
            << withStdin({"add", "-p", "-g", "web/New"}) << kLogin << 2 << QByteArray("not both");
        QTest::newRow("value with a line break") << withStdin({"add", "--notes", "a\nb", "web/New"})
                                                 << kLogin << 2 << QByteArray("line break");
        // 256 characters are one more than the limit given in the message.
        QTest::newRow("value too long")
            << withStdin({"add", "-u", QString(256, QLatin1Char('x')), "web/New"}) << kLogin << 2
            << QByteArray("longer than 255");
        QTest::newRow("edit of nothing") << withStdin({"edit", "web/1"}) << kLogin << 2
                                         << QByteArray("edit needs a field to change.");
        // The arguments are complete this time, so the command gets as far as looking for the
        // record and ends with 1, not 2 as in the row above.
        QTest::newRow("edit of no record") << withStdin({"edit", "-u", "x", "web/Nobody"}) << kLogin
                                           << 1 << QByteArray("There is no record web/Nobody.");
        // An ambiguous name must not remove anything, not even the first match.
        QTest::newRow("rm of an ambiguous name")
            << withStdin({"rm", "web/mAil"}) << kLogin << 1 << QByteArray("web/3, web/4");
        QTest::newRow("import of no file")
            << withStdin({"import", "/nonexistent/records.csv"}) << kLogin << 1
            << QByteArray("could not be read. Nothing was imported.");
        QTest::newRow("clip wait too long")
            << withStdin({"clip", "web/1", "3601"}) << kLogin << 2 << QByteArray("SECONDS");
    }

    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        // Taken before the run, so that the comparison below proves the refused command left the
        // store file as it was.
        const std::string before = folder_->read("Tessarind.ini");
        const CliResult result = folder_->run(arguments, input);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(message), result.err.constData());
        // Messages go to standard error only, so a script reading standard output gets nothing
        // from a refused command.
        QCOMPARE(result.out, QByteArray());
        QVERIFY(!result.err.contains("dummy"));
        QVERIFY(folder_->read("Tessarind.ini") == before);
        QVERIFY(folder_->isAtRestBesideCli());
    }

    void malformedCountIsReported_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("read") << withStdin({"ls", "web"});
        // The bad count is in Web while the record goes to Misc, so the refusal concerns the whole
        // store and not just the category being written.
        QTest::newRow("write") << withStdin({"add", "misc/New"});
    }

    void malformedCountIsReported() {
        QFETCH(QStringList, arguments);
        // The count starts with a digit but is not a number. Reading it as 2 would accept a
        // damaged store, and a later write could then lose records.
        const std::string malformed = "[General]\nUName=alice\nPWord=pw 1\n[Web]\nNumber=2x\n";
        folder_->writeStore(malformed);
        const CliResult result = folder_->run(arguments, kLogin);
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.err.contains("malformed"));
        QCOMPARE(result.out, QByteArray());
        QVERIFY(folder_->decipheredStore() == malformed);
        QVERIFY(folder_->isAtRestBesideCli());
    }

    void folderWithoutAStoreStaysAsItIs_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("read") << withStdin({"ls"});
        QTest::newRow("write") << withStdin({"add", "web/New"});
    }

    void folderWithoutAStoreStaysAsItIs() {
        QFETCH(QStringList, arguments);
        // This folder never gets a store, unlike folder_, which init() fills.
        const CliFolder fresh;
        const CliResult result = fresh.run(arguments, kLogin);
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.err.contains("No user is set up in this folder yet."));
        // No Tessarind.ini may appear, not even after add: the command does not set up a user by
        // itself.
        QCOMPARE(fresh.entries(), QStringList({"Tessarind.dat", "tessarind-cli"}));
    }

    void addsWithThePasswordFromThePipe() {
        // The pipe carries two lines in a fixed order: first the login password, then the password
        // of the new record that -p asks for.
        const CliResult added = folder_->run(
            withStdin({"add", "-u", "frank", "--url", "https://new.example", "-p", "web/New"}),
            "pw 1\ndummy-new\n");
        QCOMPARE(added.exitCode, 0);
        // The output is the reference of the new record, one past the seven already there, so a
        // script can use it in its next command.
        QCOMPARE(added.out, QByteArray("web/8\n"));
        QVERIFY(folder_->isAtRestBesideCli());
        const std::string store = folder_->decipheredStore();
        // The count must rise together with the new fields, or record 8 would lie beyond the end
        // of its category.
        QVERIFY(store.find("Number=8") != std::string::npos);
        QVERIFY(store.find("SN8=New") != std::string::npos);
        QVERIFY(store.find("UN8=frank") != std::string::npos);
        QVERIFY(store.find("SA8=https://new.example") != std::string::npos);
        QVERIFY(store.find("PW8=dummy-new") != std::string::npos);
    }

    void asksTheTerminalNotStandardInput() {
        // A terminal of the test's own, the child's controlling terminal; standard input is a
        // pipe that carries the record's password, as a script or another program gives it.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(master >= 0);
        // Both calls must succeed before the child can open the other end of the terminal.
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        // ptsname() returns a buffer that a later call may overwrite, so the name is copied. The
        // child's modifier below captures that copy by value.
        const std::string terminal = ::ptsname(master);
        QProcess process;
        // Runs in the child before the program starts. The order matters: setsid() first drops the
        // old terminal, and the new session leader then gets the one it opens as its controlling
        // terminal.
        process.setChildProcessModifier([terminal] {
            ::setsid();
            ::open(terminal.c_str(), O_RDWR);
        });
        // Leaves out --password-stdin on purpose, so the login has to be asked on the terminal and
        // the pipe holds nothing but the record's password.
        process.start(QString::fromStdString(folder_->program().string()),
                      {"add", "-p", "web/Piped"});
        QVERIFY(process.waitForStarted());
        process.write("dummy-piped\n");
        process.closeWriteChannel();
        std::string seen;
        // Adds what has arrived to seen and returns all of it so far, so a question split over two
        // reads is still found. The master end is non-blocking, so the loop ends when nothing is
        // waiting instead of hanging.
        const auto readTerminal = [&] {
            char bytes[256];
            ssize_t n = 0;
            while ((n = ::read(master, bytes, sizeof bytes)) > 0)
                seen.append(bytes, static_cast<std::size_t>(n));
            return seen;
        };
        // The answer is typed only after the question is there. Sent earlier, it could be echoed
        // by the terminal and the check of the screen below would fail.
        QTRY_VERIFY_WITH_TIMEOUT(readTerminal().find("Password for alice: ") != std::string::npos,
                                 10000);
        // Five bytes, the newline included, which ends the line for the reading program.
        QVERIFY(::write(master, "pw 1\n", 5) == 5);
        QVERIFY(process.waitForFinished(20000));
        // A last read before the terminal is closed, so that anything shown after the question is
        // in seen as well.
        readTerminal();
        ::close(master);
        QCOMPARE(process.exitCode(), 0);
        // Neither the question nor the typed password reached standard output or the screen.
        QCOMPARE(process.readAllStandardOutput(), QByteArray("web/8\n"));
        // The terminal would show the typed password here if its echo had been left on.
        QVERIFY(seen.find("pw 1") == std::string::npos);
        QVERIFY(folder_->decipheredStore().find("PW8=dummy-piped\n") != std::string::npos);
        QVERIFY(folder_->isAtRestBesideCli());
    }

    void addsAGeneratedPassword() {
        const CliResult added =
            folder_->run(withStdin({"add", "-g", "-L", "12", "email/Generated"}), kLogin);
        QCOMPARE(added.exitCode, 0);
        const CliResult shown =
            folder_->run(withStdin({"show", "-a", "password", "email/Generated"}), kLogin);
        QCOMPARE(shown.exitCode, 0);
        // Twelve characters from -L 12 and the line end.
        QCOMPARE(shown.out.size(), 13);
    }

    void editChangesOnlyTheGivenFields() {
        // Record 2's notes are stored in the Windows code page: left alone, they keep their bytes.
        std::string store = kStore;
        // A lone \xe9 byte is not valid UTF-8, so decoding and encoding the notes again would
        // change it. The five characters replaced are the whole empty NC2 line, and the space
        // after \xe9 ends the escape.
        store.replace(store.find("NC2=\n"), 5, "NC2=caf\xe9 notes\n");
        folder_->writeStore(store);
        const CliResult edited =
            folder_->run(withStdin({"edit", "-t", "Coffee", "-u", "bobby", "web/2"}), kLogin);
        QCOMPARE(edited.exitCode, 0);
        QVERIFY(folder_->isAtRestBesideCli());
        const std::string after = folder_->decipheredStore();
        QVERIFY(after.find("SN2=Coffee\n") != std::string::npos);
        QVERIFY(after.find("UN2=bobby\n") != std::string::npos);
        QVERIFY(after.find("PW2=dummy-cafe\n") != std::string::npos);
        QVERIFY(after.find("NC2=caf\xe9 notes\n") != std::string::npos);
        // An edit keeps the count: no record is added and the numbers stay as they were.
        QVERIFY(after.find("Number=7\n") != std::string::npos);
    }

    // Removing web/2 closes the gap, so the records behind it move down by one: 3 becomes 2 and 7
    // becomes 6. A number kept from before a removal may therefore name another record afterwards.
    void removesAMiddleRecord() {
        const CliResult removed = folder_->run(withStdin({"rm", "web/2"}), kLogin);
        QCOMPARE(removed.exitCode, 0);
        QVERIFY(folder_->isAtRestBesideCli());
        const CliResult listed = folder_->run(withStdin({"ls", "web"}), kLogin);
        QCOMPARE(listed.out, QByteArray("web/1\tMyBank\talice\n"
                                        "web/2\tMail\tcarol\n"
                                        "web/3\tmail\tdave\n"
                                        "web/4\t3\teve\n"
                                        "web/5\ta/b\t\n"
                                        "web/6\t\tzed\n"));
        // The listing shows no passwords, so this checks that the password moved together with the
        // name: record 2 is now Mail and must have Mail's password.
        const CliResult moved =
            folder_->run(withStdin({"show", "-a", "password", "web/2"}), kLogin);
        QVERIFY(moved.out == "dummy-mail\n");
    }

    void writeWaitsForNoOtherHolderOfTheFolder() {
        const std::string before = folder_->read("Tessarind.ini");
        {
            // As the main program holds it while it runs.
            const tessarind::platform::FolderLock held(folder_->path());
            // Without the hold, the refusal below would prove nothing.
            QVERIFY(held.isHeld());
            // The command gives up at once with a message; it does not wait for the folder to
            // become free.
            const CliResult refused = folder_->run(withStdin({"add", "web/New"}), kLogin);
            QCOMPARE(refused.exitCode, 1);
            QVERIFY(refused.err.contains("Tessarind is already running from this folder."));
            QVERIFY(folder_->read("Tessarind.ini") == before);
            QVERIFY(folder_->isAtRestBesideCli());
            // Reads need no hold of the folder.
            const CliResult listed = folder_->run(withStdin({"ls", "misc"}), kLogin);
            QCOMPARE(listed.exitCode, 0);
            QCOMPARE(listed.out, QByteArray("misc/1\tLocker\n"));
        }
        // The lock is released at the end of the block, and the same command now succeeds.
        QCOMPARE(folder_->run(withStdin({"add", "web/New"}), kLogin).exitCode, 0);
    }

    void endedDuringASaveLeavesTheFolderAtRest() {
        // Must come before the start. The delay keeps the commit going long enough for the signal
        // to arrive in the middle of it.
        folder_->stallCommits(1500);
        auto process = folder_->start(withStdin({"add", "web/New"}), kLogin);
        // The commit is under way once the working copy holds the new record.
        const auto saving = [this] {
            // Opened anew at each try. While the file does not exist yet the text is empty and the
            // test goes on waiting.
            std::ifstream in(folder_->file("Tessarind.tmp"), std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
            return text.find("SN8=New") != std::string::npos;
        };
        QTRY_VERIFY_WITH_TIMEOUT(saving(), 10000);
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        QVERIFY(process->waitForFinished(20000));
        // SIGTERM has to be handled: a process that simply died of it would report CrashExit and
        // could leave the working copy behind.
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        // Besides the stalling encryptor's own files.
        QStringList names = folder_->entries();
        names.removeAll(QStringLiteral("Varnox.real"));
        names.removeAll(QStringLiteral("stall.ms"));
        // Tessarind.tmp must be gone although the signal came while it held the new record.
        QCOMPARE(names, QStringList({"Tessarind.dat", "Tessarind.ini", "tessarind-cli"}));
        // The commit that had begun was finished before the end.
        QCOMPARE(process->exitCode(), 0);
        QVERIFY(folder_->decipheredStore().find("SN8=New") != std::string::npos);
    }

    void exportsAndImports() {
        // Named after the temporary folder but placed next to it, not inside, where it would break
        // the check that the folder is at rest.
        const std::filesystem::path file =
            folder_->path().parent_path() / (folder_->path().filename().string() + "-out.csv");
        const CliResult exported = folder_->run(
            withStdin({"export", "-o", QString::fromStdString(file.string())}), kLogin);
        QCOMPARE(exported.exitCode, 0);
        QVERIFY(exported.err.contains("plain text"));
        // Nine is the sum of seven web records, one email record and one misc record. The count
        // and the warning go to standard error, apart from the data.
        QVERIFY(exported.err.contains("9 records were exported to"));
        QVERIFY(folder_->isAtRestBesideCli());
        // The file holds the passwords in plain text, so its owner alone may read and write it.
        QCOMPARE(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        // Without -o the records themselves go to standard output, starting with the header line.
        const CliResult toStdout = folder_->run(withStdin({"export"}), kLogin);
        QCOMPARE(toStdout.exitCode, 0);
        QVERIFY(toStdout.out.startsWith("\"Group\",\"Title\""));

        // The same user but no records, so the numbers after the import can be compared directly
        // with those of the first folder.
        CliFolder other;
        other.writeStore("[General]\nUName=alice\nPWord=pw 1\n");
        const CliResult imported =
            other.run(withStdin({"import", QString::fromStdString(file.string())}), kLogin);
        // Removed before the checks that follow, because a failing one returns from the test and
        // would leave the exported passwords behind.
        std::filesystem::remove(file);
        QCOMPARE(imported.exitCode, 0);
        QVERIFY2(imported.err.contains("9 records were imported: 7 in Web sites, 1 in E-mail, 1 "
                                       "in Miscellaneous."),
                 imported.err.constData());
        QVERIFY(other.isAtRestBesideCli());
        // Equal listings mean that names, users and order survived the way through the file,
        // including the accented name, the slash and the empty name.
        QCOMPARE(other.run(withStdin({"ls", "web"}), kLogin).out,
                 folder_->run(withStdin({"ls", "web"}), kLogin).out);
    }

    void mergesAnotherStoreOfTheUser_data() {
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("misc");
        std::string withBike = kStore;
        // The section header is part of the search because Number=1 also occurs under Email. The
        // 16 characters replaced are the two lines with their line ends.
        withBike.replace(withBike.find("[Misc]\nNumber=1\n"), 16, "[Misc]\nNumber=2\n");
        // Misc is the last section of kStore, so lines appended at the end belong to it.
        withBike += "MN2=Bike\nIn2=\nMI2=\nMIn2=\nInf2=\nNC2=\n";
        QTest::newRow("a record came in")
            << QByteArray::fromStdString(withBike) << 0
            << QByteArray("1 record came in from another copy of the store.")
            << QByteArray("misc/1\tLocker\nmisc/2\tBike\n");
        // Merging an identical store succeeds and must not double any record.
        QTest::newRow("nothing new")
            << QByteArray::fromStdString(kStore) << 0 << QByteArray("Nothing new came in")
            << QByteArray("misc/1\tLocker\n");
        // The user name decides: a store of someone else is refused and its record does not come
        // in.
        QTest::newRow("another user's store")
            << QByteArray("[General]\nUName=mallory\nPWord=x\n[Misc]\nNumber=1\nMN1=Theirs\n") << 1
            << QByteArray("is not a store of this user") << QByteArray("misc/1\tLocker\n");
    }

    void mergesAnotherStoreOfTheUser() {
        QFETCH(QByteArray, other);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, misc);
        // Outside the program folder, so the copy does not count as a leftover there.
        QTemporaryDir elsewhere;
        const std::filesystem::path copy =
            std::filesystem::path(elsewhere.path().toStdString()) / "Tessarind (conflict).ini";
        std::string bytes = other.toStdString();
        // The rows hold readable text. The keystream is applied in place and gives the copy the
        // enciphered form of a store file, which merge expects.
        tessarind::store::applyStoreKeystream(
            {reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()},
            tessarind::store::kCipherKey);
        // The temporary stream closes at the end of the statement, so the whole file is on disk
        // before the child reads it.
        std::ofstream(copy, std::ios::binary) << bytes;
        const CliResult merged =
            folder_->run(withStdin({"merge", QString::fromStdString(copy.string())}), kLogin);
        QCOMPARE(merged.exitCode, exitCode);
        QVERIFY2(merged.err.contains(message), merged.err.constData());
        QVERIFY(folder_->isAtRestBesideCli());
        // Read back by a second run, which shows what was saved and not just what merge reported.
        QCOMPARE(folder_->run(withStdin({"ls", "misc"}), kLogin).out, misc);
    }

    // Runs without a login, since generate does not touch the store. The 31 bytes are the 30
    // characters asked for and the line end; a length of 3 or one that is no number counts as a
    // wrong argument.
    void generatesPasswords() {
        const CliResult made = folder_->run({"generate", "-L", "30"});
        QCOMPARE(made.exitCode, 0);
        QCOMPARE(made.out.size(), 31);
        QCOMPARE(folder_->run({"generate", "-L", "3"}).exitCode, 2);
        QCOMPARE(folder_->run({"generate", "--length=x"}).exitCode, 2);
    }

    void completesCommandsFieldsAndCategories_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("offered");
        QTest::newRow("command") << "tessarind-cli s"
                                 << "show search";
        // A category completes with its slash where a record is expected, ready for the name, but
        // without it for ls, as in the last row.
        QTest::newRow("category of a record") << "tessarind-cli show -s e"
                                              << "email/";
        // Both fields are offered although web records have no pop3, because no category has been
        // typed yet.
        QTest::newRow("field") << "tessarind-cli show -a p"
                               << "password pop3";
        QTest::newRow("option of edit") << "tessarind-cli edit --t"
                                        << "--title";
        // add takes the title from the record's reference, so it has no such option, while edit
        // does.
        QTest::newRow("no title for add") << "tessarind-cli add --t"
                                          << "";
        QTest::newRow("category to list") << "tessarind-cli ls m"
                                          << "misc";
    }

    void completesCommandsFieldsAndCategories() {
        QFETCH(QString, line);
        QFETCH(QString, offered);
        // The words as bash hands them to the completion, the last one being completed.
        const QStringList words = line.split(QLatin1Char(' '));
        // Builds a script that does by hand what bash does on Tab. The words are put in single
        // quotes, so a row must not contain one itself.
        QString script = QStringLiteral("source \"$1\"; COMP_WORDS=(");
        for (const QString& word : words)
            script += QLatin1Char('\'') + word + QStringLiteral("' ");
        // COMP_CWORD is the index of the last word: tessarind-cli show -s e has four words and
        // gives 3. The arg() call applies to this piece alone, before it is appended, so the words
        // are not searched for placeholders.
        script += QStringLiteral("); COMP_CWORD=%1; _tessarind_cli; echo \"${COMPREPLY[*]}\"")
                      .arg(words.size() - 1);
        QProcess bash;
        // After -c and the script, the next argument becomes $0 and the one behind it $1, so the
        // completion file has to come second.
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"),
                                            QStringLiteral(TESSARIND_TEST_CLI_COMPLETION)});
        QVERIFY(bash.waitForFinished(10000));
        QCOMPARE(bash.exitCode(), 0);
        // Trimming removes the line end from echo, so that no offer at all compares equal to an
        // empty string.
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(), offered);
    }

    void aLinkFindsTheProgramFolder() {
        // As ~/.local/bin/tessarind-cli links into the installed program folder.
        QTemporaryDir bin;
        const std::filesystem::path link =
            std::filesystem::path(bin.path().toStdString()) / "tessarind-cli";
        std::filesystem::create_symlink(folder_->program(), link);
        QProcess process;
        process.setChildProcessModifier([] { ::setsid(); });
        // Neither the working directory nor the folder of the link holds a store, so the listing
        // can come out right only if the program follows the link to its real place.
        process.setWorkingDirectory(bin.path());
        process.start(QString::fromStdString(link.string()), {"ls", "--password-stdin", "misc"});
        QVERIFY(process.waitForStarted());
        process.write(kLogin);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), QByteArray("misc/1\tLocker\n"));
        // Nothing may be created next to the link, such as a parked encryptor or a new store.
        QCOMPARE(QDir(bin.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"tessarind-cli"});
    }

    // None of these runs is given a password, so help and version must answer before any login.
    void helpAndVersion() {
        const CliResult help = folder_->run({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("merge"));
        const CliResult commandHelp = folder_->run({"add", "--help"});
        QCOMPARE(commandHelp.exitCode, 0);
        QVERIFY(commandHelp.out.startsWith("Usage: tessarind-cli add "));
        const CliResult version = folder_->run({"--version"});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith("tessarind-cli "));
        QVERIFY(folder_->isAtRestBesideCli());
    }

private:
    // Held by pointer so that init() can build a new folder for each test and cleanup() can remove
    // it; it is null in between.
    std::unique_ptr<CliFolder> folder_;
};

// An application without a GUI is enough, as the commands run in child processes. The moc file is
// included below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(CliCommandsTest)
#include "tst_clicommands.moc"
