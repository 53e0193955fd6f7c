// Start-up refuses a program folder (or a folder above it), a store or a parked encryptor that
// another user could change, naming it and the command that mends it, and touches no file;
// and the encryptor a commit starts is the very file that start-up checked.
#include "platform/ExecutableFile.h"
#include "platform/FileTrust.h"
#include "platform/ProcessLauncher.h"
#include "store/Store.h"
#include "support/TestProgramFolder.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <grp.h>
#include <map>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using tessarind::platform::ExecutableFile;
using tessarind::store::OpenOutcome;
using tessarind::store::Store;
using tessarind::testing::TestProgramFolder;

namespace {

const std::string kCommitted = "[General]\nUName=Ann\nPWord=first\n";

// A program folder with a store in a folder of its own, every part owner-only: what a check
// then finds is only what the test changes. named() is the folder ("folder"), the one above
// it ("above") or a file in it.
struct OwnFolder {
    QTemporaryDir above;
    bool ownerOnly = ::chmod(above.path().toLocal8Bit().constData(), 0700) == 0;
    TestProgramFolder folder{programFolderIn(above)};

    OwnFolder() {
        folder.writeStore(kCommitted);
        ::chmod(folder.file("Tessarind.ini").c_str(), 0600);
    }
    bool isReady() const { return ownerOnly; }
    std::filesystem::path named(const QString& target) const {
        return target == "folder"  ? folder.path()
               : target == "above" ? folder.path().parent_path()
                                   : folder.file(target.toStdString());
    }

private:
    static std::filesystem::path programFolderIn(const QTemporaryDir& dir) {
        const std::filesystem::path path = dir.path().toStdString() + "/program";
        std::filesystem::create_directory(path);
        ::chmod(path.c_str(), 0700);
        return path;
    }
};

// A group with a member besides the user: nobody's own group (else none is at hand).
std::optional<gid_t> sharedGroup() {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == ::geteuid())
        return std::nullopt;
    return nobody->pw_gid;
}

// A number no group has: its members cannot be listed.
gid_t unknownGroup() {
    gid_t group = 54321;
    while (::getgrgid(group) != nullptr)
        ++group;
    return group;
}

std::string userName() {
    const passwd* me = ::getpwuid(::geteuid());
    return me != nullptr ? me->pw_name : std::to_string(::geteuid());
}

// An access control list as the kernel takes it in its extended attribute: a version, then
// entries of tag, permissions and id, ordered by tag, all little-endian. Beside the owner,
// the owning group and others, one user or group (`namedTag`) gets `namedPerm`; the mask
// lets both it and the owning group through.
std::string accessAcl(mode_t mode, std::uint16_t namedTag, std::uint16_t namedPerm) {
    constexpr std::uint32_t kNoId = 0xFFFFFFFFU;
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFFU);
    };
    const auto entry = [&put](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    };
    const auto groupPerm = static_cast<std::uint16_t>((mode >> 3) & 7U);
    put(2, 4);
    entry(0x01, static_cast<std::uint16_t>((mode >> 6) & 7U), kNoId);
    if (namedTag == 0x02)
        entry(0x02, namedPerm, 54321);
    entry(0x04, groupPerm, kNoId);
    if (namedTag == 0x08)
        entry(0x08, namedPerm, 54321);
    entry(0x10, static_cast<std::uint16_t>(groupPerm | namedPerm), kNoId);
    entry(0x20, static_cast<std::uint16_t>(mode & 7U), kNoId);
    return bytes;
}

std::map<std::string, std::string> snapshot(const TestProgramFolder& folder) {
    std::map<std::string, std::string> files;
    for (const QString& name : folder.entries())
        files[name.toStdString()] = folder.read(name.toStdString());
    return files;
}

} // namespace

class FileTrustTest : public QObject {
    Q_OBJECT

private slots:
    // `target`: the program folder ("folder"), the folder above it ("above"), or a file of
    // the set. `owner`: "nobody" for another user. `group`: "shared", "unknown", "own".
    void untrustedFilesStopTheStartUntouched_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("mend");
        QTest::newRow("folder 0777") << "folder" << 0777 << ""
                                     << ""
                                     << "chmod o-w";
        QTest::newRow("folder 1777") << "folder" << 01777 << ""
                                     << ""
                                     << "chmod o-w";
        QTest::newRow("folder 0775, shared group") << "folder" << 0775 << ""
                                                   << "shared"
                                                   << "chmod g-w";
        QTest::newRow("folder 0775, unlisted group") << "folder" << 0775 << ""
                                                     << "unknown"
                                                     << "chmod g-w";
        QTest::newRow("folder 0777, shared group") << "folder" << 0777 << ""
                                                   << "shared"
                                                   << "chmod go-w";
        QTest::newRow("folder of another user") << "folder" << 0700 << "nobody"
                                                << ""
                                                << "chown";
        QTest::newRow("folder above 0777") << "above" << 0777 << ""
                                           << ""
                                           << "chmod o-w";
        QTest::newRow("folder above 0775, shared group") << "above" << 0775 << ""
                                                         << "shared"
                                                         << "chmod g-w";
        QTest::newRow("store writable by a shared group") << "Tessarind.ini" << 0660 << ""
                                                          << "shared"
                                                          << "chmod g-w";
        QTest::newRow("store writable by others") << "Tessarind.ini" << 0602 << ""
                                                  << ""
                                                  << "chmod o-w";
        QTest::newRow("store of another user") << "Tessarind.ini" << 0600 << "nobody"
                                               << ""
                                               << "chown";
        QTest::newRow("encryptor of another user") << "Tessarind.dat" << 0755 << "nobody"
                                                   << ""
                                                   << "chown";
        QTest::newRow("encryptor writable by others") << "Tessarind.dat" << 0757 << ""
                                                      << ""
                                                      << "chmod o-w";
    }
    void untrustedFilesStopTheStartUntouched() {
        QFETCH(QString, target);
        QFETCH(int, mode);
        QFETCH(QString, owner);
        QFETCH(QString, group);
        QFETCH(QString, mend);
        const auto shared = sharedGroup();
        if (group == "shared" && !shared)
            QSKIP("no group with another member to hand");
        if ((!owner.isEmpty() || !group.isEmpty()) && ::geteuid() != 0)
            QSKIP("changing a file's owner or group needs root");

        OwnFolder own;
        QVERIFY(own.isReady());
        const TestProgramFolder& folder = own.folder;

        const std::filesystem::path file = own.named(target);
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = owner == "nobody" && nobody != nullptr ? nobody->pw_uid : ::geteuid();
        const gid_t gid = group == "shared"    ? *shared
                          : group == "unknown" ? unknownGroup()
                                               : ::getegid();
        if (!owner.isEmpty() || !group.isEmpty())
            QVERIFY(::chown(file.c_str(), uid, gid) == 0);
        QVERIFY(::chmod(file.c_str(), static_cast<mode_t>(mode)) == 0);
        const auto before = snapshot(folder);

        {
            Store store(folder.path());
            QCOMPARE(store.open(), OpenOutcome::UntrustedFile);
            QCOMPARE(store.untrustedFile().file, file);
            const std::string expected = mend == "chown"
                                             ? "chown " + userName() + " " + file.string()
                                             : mend.toStdString() + " " + file.string();
            QCOMPARE(QString::fromStdString(store.untrustedFile().mend),
                     QString::fromStdString(expected));
            QVERIFY(store.close());
        }
        QVERIFY(snapshot(folder) == before);

        // Mended as told, the same folder opens.
        QVERIFY(::chown(file.c_str(), ::geteuid(), ::getegid()) == 0);
        QVERIFY(::chmod(file.c_str(), static_cast<mode_t>(mode) & ~022U) == 0);
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        QVERIFY(store.close());
    }

    // What stays trusted: group write where the group is the user's own, a sticky folder
    // above that others can write (as /tmp), a store only the user can write.
    void filesOnlyTheUserCanChangeOpen_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("mode");
        QTest::newRow("folder 0770, own group") << "folder" << 0770;
        QTest::newRow("folder above 1777") << "above" << 01777;
        QTest::newRow("store 0660, own group") << "Tessarind.ini" << 0660;
        QTest::newRow("encryptor 0775, own group") << "Tessarind.dat" << 0775;
    }
    void filesOnlyTheUserCanChangeOpen() {
        QFETCH(QString, target);
        QFETCH(int, mode);
        if (tessarind::platform::groupIsShared(::getegid()))
            QSKIP("the user's group has other members here");
        OwnFolder own;
        QVERIFY(own.isReady());
        const TestProgramFolder& folder = own.folder;
        const std::filesystem::path file = own.named(target);
        QVERIFY(::chmod(file.c_str(), static_cast<mode_t>(mode)) == 0);

        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        QVERIFY(store.close());
    }

    // An access control list lets a user or group write that the mode bits do not name: the
    // group bits are then the list's mask, and lowering it mends the file for all of them.
    void writersNamedInAnAclAreRefused_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("namedTag");
        QTest::addColumn<int>("namedPerm");
        QTest::addColumn<bool>("refused");
        constexpr int user = 0x02;
        constexpr int group = 0x08;
        QTest::newRow("folder, a user writes") << "folder" << 0755 << user << 07 << true;
        QTest::newRow("folder above, a group writes") << "above" << 0700 << group << 03 << true;
        QTest::newRow("store, a group writes") << "Tessarind.ini" << 0600 << group << 06 << true;
        QTest::newRow("encryptor, a user writes") << "Tessarind.dat" << 0755 << user << 07 << true;
        QTest::newRow("folder, a user reads") << "folder" << 0755 << user << 05 << false;
    }
    void writersNamedInAnAclAreRefused() {
        QFETCH(QString, target);
        QFETCH(int, mode);
        QFETCH(int, namedTag);
        QFETCH(int, namedPerm);
        QFETCH(bool, refused);
        OwnFolder own;
        QVERIFY(own.isReady());
        const TestProgramFolder& folder = own.folder;
        const std::filesystem::path file = own.named(target);
        QVERIFY(::chmod(file.c_str(), static_cast<mode_t>(mode)) == 0);
        const std::string acl =
            accessAcl(static_cast<mode_t>(mode), static_cast<std::uint16_t>(namedTag),
                      static_cast<std::uint16_t>(namedPerm));
        if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            QSKIP("this disk keeps no access control lists");
        const auto before = snapshot(folder);

        {
            Store store(folder.path());
            QCOMPARE(store.open(), refused ? OpenOutcome::UntrustedFile : OpenOutcome::Opened);
            if (!refused) {
                QVERIFY(store.close());
                return;
            }
            QCOMPARE(store.untrustedFile().file, file);
            QCOMPARE(QString::fromStdString(store.untrustedFile().mend),
                     QString::fromStdString("chmod g-w " + file.string()));
            QVERIFY(store.close());
        }
        QVERIFY(snapshot(folder) == before);

        QVERIFY(::chmod(file.c_str(), static_cast<mode_t>(mode) & ~020U) == 0);
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        QVERIFY(store.close());
    }

    // Moved away or swapped after the open checked it, the encryptor's name no longer leads
    // to the checked file: the commit fails, and neither the swapped file nor the checked one
    // touches the store. Put back, the checked file commits again.
    void aSwappedEncryptorNeverRuns() {
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        folder.write("Tessarind.tmp", "[General]\nUName=Changed\n");
        std::filesystem::rename(folder.file("Varnox.exe"), folder.file("Varnox.checked"));
        // Another encryptor, which would replace the store if it ran.
        std::filesystem::copy_file(TestProgramFolder::encryptorExecutable(),
                                   folder.file("Varnox.exe"));

        QVERIFY(!store.commit());
        QVERIFY(!store.waitForCommit());
        QVERIFY(folder.decipheredStore() == kCommitted);

        std::filesystem::rename(folder.file("Varnox.checked"), folder.file("Varnox.exe"));
        QVERIFY(store.commit() && store.waitForCommit());
        QVERIFY(folder.decipheredStore() == "[General]\nUName=Changed\n");
        QVERIFY(store.close());
    }

    // What runs is the file held open, not what its name leads to when it starts.
    void theHeldFileIsTheOneStarted() {
        QTemporaryDir dir;
        const std::filesystem::path program = dir.path().toStdString() + "/program";
        const std::filesystem::path other = dir.path().toStdString() + "/other";
        std::filesystem::copy_file("/bin/false", program);
        std::filesystem::copy_file("/bin/true", other);
        const ExecutableFile held(program);
        QVERIFY(held.isNamedBy(program));
        std::filesystem::rename(other, program);
        QVERIFY(!held.isNamedBy(program));

        QVERIFY(tessarind::platform::startProgram(program).waitForSuccess());
        auto run = tessarind::platform::startProgram(held, program);
        QVERIFY(run.isRunning());
        QCOMPARE(run.waitForExitStatus(), 1);
    }
};

QTEST_GUILESS_MAIN(FileTrustTest)
#include "tst_filetrust.moc"
