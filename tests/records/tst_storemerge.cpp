// The merge rules on their own: the records a session started with, the records it holds now
// and another version of its store, in; the session's records after the merge, out.
#include "platform/IniFile.h"
#include "records/Categories.h"
#include "records/StoreContent.h"
#include "records/StoreMerge.h"

#include <QStringList>
#include <QTest>

#include <string>

using tessarind::platform::IniDocument;
using tessarind::records::MergeHistory;
using tessarind::records::MergePlan;
using tessarind::records::planMerge;
using tessarind::records::readStoreContent;
using tessarind::records::StoreContent;
using tessarind::records::StoreReading;

namespace {

// A record is written "W:name:password" (a web site, "E:" e-mail, "M:" miscellaneous); its
// other fields stay empty.
struct Shorthand {
    // The section the record is written to, compared with the section being built in storeText.
    const char* section;
    // A key prefix only: storeText appends the record's number, so "SN" becomes SN1, SN2 and so
    // on.
    const char* nameKey;
    // Numbered like the name key. Reading records back, it is also looked up among the category's
    // field prefixes to find which value is the secret.
    const char* secretKey;
};

Shorthand shorthandOf(QChar letter) {
    if (letter == QLatin1Char('E'))
        return {"Email", "SN", "PW"};
    if (letter == QLatin1Char('M'))
        return {"Misc", "MN", "MI"};
    // Any letter other than E and M counts as a web site, so W is not checked for.
    return {"Web", "SN", "PW"};
}

// A store of user Ann holding `records` and the extra `settings` lines.
std::string storeText(const QStringList& records, const std::string& settings = {}) {
    // The settings go in while [General] is still the open section. A bare line such as
    // "PWord=new" therefore belongs to the user, while text starting with "[Options]" opens a
    // section of its own before [Web].
    std::string text = "[General]\nUName=Ann\nPWord=pw\n" + settings;
    // All three sections are written even when they hold no record, with Number=0 as their count.
    for (const char* section : {"Web", "Email", "Misc"}) {
        std::string lines;
        int count = 0;
        // The whole list is gone through once per section, so records of different categories may
        // be mixed and still get numbers of their own. With "E:Work:2", "W:Shop:3", "W:Bank:1",
        // Shop is SN1 and Bank is SN2 in [Web], and Work is SN1 in [Email].
        for (const QString& record : records) {
            const Shorthand shorthand = shorthandOf(record.at(0));
            if (std::string(shorthand.section) != section)
                continue;
            // The parts are the letter, the name and the password, so neither of the last two may
            // contain a colon in a fixture.
            const QStringList parts = record.split(QLatin1Char(':'));
            ++count;
            lines += std::string(shorthand.nameKey) + std::to_string(count) + "=" +
                     parts.at(1).toStdString() + "\n" + shorthand.secretKey +
                     std::to_string(count) + "=" + parts.at(2).toStdString() + "\n";
        }
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string&&.
        text.append("[").append(section).append("]\nNumber=");
        // The count stands before the records in the file but is known only after the loop, which
        // is why the record lines are gathered apart.
        text.append(std::to_string(count)).append("\n").append(lines);
    }
    return text;
}

// Stops the whole test program on a fixture that does not read: QVERIFY returns without a value
// and so cannot be used in a function that returns one.
StoreContent contentOf(const std::string& text) {
    StoreContent content;
    if (readStoreContent(IniDocument(text), content, true) != StoreReading::Store)
        qFatal("a fixture does not read as a store");
    return content;
}

// The records of `content` in the shorthand, category after category.
QStringList shorthandOf(const StoreContent& content) {
    // In the order of the categories, because the category's index picks the letter.
    const char letters[] = {'W', 'E', 'M'};
    QStringList records;
    for (std::size_t category = 0; category < content.records.size(); ++category) {
        for (const StoreContent::Record& record : content.records[category]) {
            // A record's values stand in the order of its category's fields, so the position of a
            // field's prefix is also the position of its value. The name is the first of them.
            const auto& fields = tessarind::records::categories()[category].fields;
            const std::string_view secretKey =
                shorthandOf(QLatin1Char(letters[category])).secretKey;
            std::size_t secret = 0;
            // Relies on the secret's prefix being one of the category's fields; the search has no
            // other end.
            while (fields[secret].prefix != secretKey)
                ++secret;
            records << QStringLiteral("%1:%2:%3")
                           .arg(QLatin1Char(letters[category]))
                           .arg(QString::fromStdString(record.at(0)))
                           .arg(QString::fromStdString(record.at(secret)));
        }
    }
    return records;
}

// A session that started with `start` and saved its way to `now`.
struct Session {
    // The working copy as text. Each merge reads it anew and leaves its result here, so merges can
    // follow one another.
    std::string text;
    // What the session knows of earlier versions, which lets a merge tell an edit made elsewhere
    // from an old copy. It has to follow the text through each merge that changes something.
    MergeHistory history;

    // The settings go into the current text only; the history starts from a store without them.
    Session(const QStringList& start, const QStringList& now, const std::string& settings = {})
        : text(storeText(now, settings)), history(contentOf(storeText(start))) {
        // The history begins with the starting records alone, so those held now are noted as well.
        // From Bank:1 to Bank:5 it then knows both, as it would after a save.
        const StoreContent held = contentOf(text);
        for (std::size_t category = 0; category < held.records.size(); ++category) {
            for (const StoreContent::Record& record : held.records[category])
                history.noteHeld(tessarind::store::hashRecord(category, record));
        }
    }

    // Merges `other` in as the session does: the plan's writes on the working copy, and the
    // history brought up to date.
    MergePlan merge(const std::string& other) {
        // Both versions are read before anything is written, so the plan compares the session's
        // records as they were with the other version's.
        const StoreContent theirs = contentOf(other);
        const MergePlan plan = planMerge(contentOf(text), theirs, history);
        IniDocument document(text);
        // A plan without changes writes nothing and leaves the history as it was.
        if (plan.changesAnything()) {
            auto edit = document.edit(plan.writes);
            if (!edit)
                qFatal("a merge wrote a key that cannot be written");
            document.apply(std::move(*edit));
        }
        // Must come before the history is updated, since noteMerged is given the content read from
        // the merged text.
        text = document.text();
        // Only a merge that changed something is noted. If the session's own commit were noted
        // when it is put back, its records would count as known to the other side, and a record of
        // the same name from there could replace one added here.
        if (plan.changesAnything())
            history.noteMerged(theirs, contentOf(text));
        return plan;
    }
    // Read from the text rather than from the plan, so the tests check what the writes really left
    // in the store.
    QStringList records() const { return shorthandOf(contentOf(text)); }
};

} // namespace

// Test columns are held by their meta type, and the settings and textsThatAreNoStore tables have
// std::string columns.
Q_DECLARE_METATYPE(std::string)

class StoreMergeTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the records at the start, those held now and the other version's. The counts
    // tell the two ways in apart: a replaced record keeps its place, an added one goes to the end
    // of its category.
    void records_data() {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("now");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("replaced");
        // Web records saved here once and deleted since.
        QTest::addColumn<QStringList>("held");
        // A version merged before `other` (none when empty).
        QTest::addColumn<QStringList>("before");

        const QStringList bankMail{"W:Bank:1", "W:Mail:2"};
        QTest::newRow("an addition there")
            << bankMail << bankMail << QStringList{"W:Bank:1", "W:Mail:2", "W:Shop:3"}
            << QStringList{"W:Bank:1", "W:Mail:2", "W:Shop:3"} << 1 << 0 << QStringList{}
            << QStringList{};
        // Bank:1 is still as it was at the start, so Bank:9 can only be a later state of it and
        // takes its place: nothing added, one replaced.
        QTest::newRow("an edit there of a record unchanged here")
            << bankMail << bankMail << QStringList{"W:Bank:9", "W:Mail:2"}
            << QStringList{"W:Bank:9", "W:Mail:2"} << 0 << 1 << QStringList{} << QStringList{};
        // The other side never had Bank:5, so Bank:9 is no edit of it. Replacing would lose the
        // password set here; instead Bank:9 is added as the third record.
        QTest::newRow("an edit of the same record on both sides keeps both")
            << bankMail << QStringList{"W:Bank:5", "W:Mail:2"}
            << QStringList{"W:Bank:9", "W:Mail:2"}
            << QStringList{"W:Bank:5", "W:Mail:2", "W:Bank:9"} << 1 << 0 << QStringList{}
            << QStringList{};
        // A record missing there is no sign of a deletion, since an older copy would lack it too.
        QTest::newRow("a deletion there deletes nothing here")
            << bankMail << bankMail << QStringList{"W:Mail:2"} << bankMail << 0 << 0
            << QStringList{} << QStringList{};
        // Bank:1 has the name of a record here but is known from the start, so it is an old state
        // and does not replace Bank:5. Shop, missing there, stays.
        QTest::newRow("an old copy put back loses and changes nothing")
            << bankMail << QStringList{"W:Bank:5", "W:Mail:2", "W:Shop:3"} << bankMail
            << QStringList{"W:Bank:5", "W:Mail:2", "W:Shop:3"} << 0 << 0 << QStringList{}
            << QStringList{};
        // Nothing was shared at the start, so the equal name does not make Bank:2 a later state of
        // Bank:1.
        QTest::newRow("a record added on both sides under one name stays twice")
            << QStringList{} << QStringList{"W:Bank:1"} << QStringList{"W:Bank:2"}
            << QStringList{"W:Bank:1", "W:Bank:2"} << 1 << 0 << QStringList{} << QStringList{};
        // Records are matched by name, so a new name finds no counterpart even though the password
        // is the same.
        QTest::newRow("a record renamed there arrives beside the old one")
            << bankMail << bankMail << QStringList{"W:Banking:1", "W:Mail:2"}
            << QStringList{"W:Bank:1", "W:Mail:2", "W:Banking:1"} << 1 << 0 << QStringList{}
            << QStringList{};
        // Both records here are unchanged since the start, but nothing tells which of the two
        // Bank:9 was made from.
        QTest::newRow("a name that several records here have replaces none")
            << QStringList{"W:Bank:1", "W:Bank:2"} << QStringList{"W:Bank:1", "W:Bank:2"}
            << QStringList{"W:Bank:9"} << QStringList{"W:Bank:1", "W:Bank:2", "W:Bank:9"} << 1 << 0
            << QStringList{} << QStringList{};
        // The other way round: one record here and two candidates there. Neither is preferred, so
        // Bank:1 stays and both are added.
        QTest::newRow("two edits there of one record both stay beside it")
            << bankMail << bankMail << QStringList{"W:Bank:8", "W:Bank:9", "W:Mail:2"}
            << QStringList{"W:Bank:1", "W:Mail:2", "W:Bank:8", "W:Bank:9"} << 2 << 0
            << QStringList{} << QStringList{};
        // Old:4 is in neither the start nor the current records; only its noted hash tells that it
        // was held here before.
        QTest::newRow("a record saved here and deleted again does not come back")
            << bankMail << bankMail << QStringList{"W:Bank:1", "W:Mail:2", "W:Old:4"} << bankMail
            << 0 << 0 << QStringList{"W:Old:4"} << QStringList{};
        // Four come in: Work, Shop, Safe and Club. Shop stays ahead of Club as in the other
        // version, and the expected list is sorted by category because shorthandOf reads the store
        // back that way.
        QTest::newRow("records that came in follow in the other version's order, per category")
            << QStringList{"W:Bank:1", "E:Home:1"} << QStringList{"W:Bank:1", "E:Home:1"}
            << QStringList{"E:Work:2", "W:Shop:3", "W:Bank:1", "M:Safe:4", "W:Club:5", "E:Home:1"}
            << QStringList{"W:Bank:1", "W:Shop:3", "W:Club:5", "E:Home:1", "E:Work:2", "M:Safe:4"}
            << 4 << 0 << QStringList{} << QStringList{};
        // Both copies of Shop are equal in name and password, so the second adds nothing and the
        // count is one.
        QTest::newRow("a record twice there comes in once")
            << bankMail << bankMail << QStringList{"W:Bank:1", "W:Mail:2", "W:Shop:3", "W:Shop:3"}
            << QStringList{"W:Bank:1", "W:Mail:2", "W:Shop:3"} << 1 << 0 << QStringList{}
            << QStringList{};
        // The names are compared within one category only, so the e-mail record is an addition and
        // the web site keeps its password.
        QTest::newRow("the same name in another category is no edit")
            << QStringList{"W:Bank:1"} << QStringList{"W:Bank:1"} << QStringList{"E:Bank:7"}
            << QStringList{"W:Bank:1", "E:Bank:7"} << 1 << 0 << QStringList{} << QStringList{};
        // A sync tool hands this session's own commit back (a conflict copy of it) before the
        // other machine's record of the same name comes: the copy tells nothing of what the other
        // side knows, so the record added here is no edit's old version.
        QTest::newRow("the session's own commit put back first makes nothing shared")
            << QStringList{"W:Bank:1"} << QStringList{"W:Bank:1", "W:Same:1"}
            << QStringList{"W:Bank:1", "W:Same:2"}
            << QStringList{"W:Bank:1", "W:Same:1", "W:Same:2"} << 1 << 0 << QStringList{}
            << QStringList{"W:Bank:1", "W:Same:1"};
    }

    void records() {
        QFETCH(QStringList, start);
        QFETCH(QStringList, now);
        QFETCH(QStringList, other);
        QFETCH(QStringList, merged);
        QFETCH(int, added);
        QFETCH(int, replaced);
        QFETCH(QStringList, held);
        QFETCH(QStringList, before);
        Session session(start, now);
        // Records saved here and since deleted again.
        const StoreContent deleted = contentOf(storeText(held));
        // Only the web records, category 0, are noted. The category goes into the hash, so it has
        // to be the one the record would have in the other version.
        for (const StoreContent::Record& record : deleted.records[0])
            session.history.noteHeld(tessarind::store::hashRecord(0, record));
        // An empty list means no earlier merge at all, not a merge with a store that holds no
        // records.
        if (!before.isEmpty())
            session.merge(storeText(before));
        const MergePlan plan = session.merge(storeText(other));
        QCOMPARE(session.records(), merged);
        QCOMPARE(plan.recordsIn, added);
        QCOMPARE(plan.recordsReplaced, replaced);
        // Merging the same version again changes nothing: two running copies never write back
        // and forth.
        QVERIFY(!session.merge(storeText(other)).changesAnything());
        QCOMPARE(session.records(), merged);
    }

    // Three merges on one session, each depending on what the one before left in the history.
    void anEditOfARecordThatCameInOrWentOutReplacesIt() {
        // Edited here and saved; the other side took the edit (and added a record), then
        // edited it again.
        Session session({"W:Bank:1"}, {"W:Bank:5"});
        // Club is needed besides Bank:5: it makes the merge change something, and only then is the
        // history told that the other side holds Bank:5 too. Without that, Bank:6 would look like
        // an edit on both sides and be added beside it.
        QCOMPARE(session.merge(storeText({"W:Bank:5", "W:Club:7"})).recordsIn, 1);
        QCOMPARE(session.merge(storeText({"W:Bank:6", "W:Club:7"})).recordsReplaced, 1);
        // A record that came in is as both sides know it: its next edit there replaces it.
        QCOMPARE(session.merge(storeText({"W:Bank:6", "W:Club:8"})).recordsReplaced, 1);
        QCOMPARE(session.records(), (QStringList{"W:Bank:6", "W:Club:8"}));
    }

    // Where the other version is taken as it is, whether it lacks a record of the session's
    // (the store then gets them again once, at the lock or the end). A record deleted here
    // that it still holds is no loss: writing ours back would only start two running copies
    // writing back and forth.
    void aMergeTellsWhetherTheOtherVersionLacksOurs_data() {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("now");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<bool>("differs");
        const QStringList bank{"W:Bank:1"};
        const QStringList bankShop{"W:Bank:1", "W:Shop:2"};
        QTest::newRow("the same records") << bank << bank << bank << false;
        // Shop was added here after the start and is missing there, so the other version lacks
        // something of ours.
        QTest::newRow("an old copy") << bank << bankShop << bank << true;
        // Here the other version holds more than the session, not less. Shop is known from the
        // start, so it is not taken in again either.
        QTest::newRow("a record deleted here") << bankShop << bank << bankShop << false;
    }

    void aMergeTellsWhetherTheOtherVersionLacksOurs() {
        QFETCH(QStringList, start);
        QFETCH(QStringList, now);
        QFETCH(QStringList, other);
        QFETCH(bool, differs);
        Session session(start, now);
        const MergePlan plan = session.merge(storeText(other));
        // In every row the other version brings nothing new, so the flag has to be set even by a
        // plan that writes nothing.
        QVERIFY(!plan.changesAnything());
        QCOMPARE(plan.otherLacksRecords, differs);
    }

    // Each row follows one key through three states: at the start, now and in the other version.
    // The start decides which side changed it.
    void settings_data() {
        QTest::addColumn<std::string>("start");
        QTest::addColumn<std::string>("now");
        QTest::addColumn<std::string>("other");
        QTest::addColumn<std::string>("key");
        QTest::addColumn<std::string>("merged");
        QTest::addColumn<bool>("passwordCameIn");
        QTest::addColumn<bool>("optionsChanged");
        // The other version lacks our change: the store is to get it again.
        QTest::addColumn<bool>("lacksOurs");

        const std::string ten = "[Options]\nClipboardSeconds=10\n";
        const std::string thirty = "[Options]\nClipboardSeconds=30\n";
        const std::string five = "[Options]\nClipboardSeconds=5\n";
        QTest::newRow("an option changed there comes in")
            << ten << ten << thirty << std::string("ClipboardSeconds") << std::string("30") << false
            << true << false;
        // Start 10, here 5, there 30: ours stays. The other version is not reported as lacking it,
        // although its value differs, because it holds a change of its own.
        QTest::newRow("an option changed on both sides keeps ours")
            << ten << five << thirty << std::string("ClipboardSeconds") << std::string("5") << false
            << false << false;
        // The value there is still the one from the start, so only this side changed it and the
        // other version is behind.
        QTest::newRow("an option changed here, the old value there")
            << ten << five << ten << std::string("ClipboardSeconds") << std::string("5") << false
            << false << true;
        // A key that is absent on the other side is treated like an old value: it does not remove
        // ours, and the store is to get it.
        QTest::newRow("an option set only here")
            << std::string() << five << std::string() << std::string("ClipboardSeconds")
            << std::string("5") << false << false << true;
        QTest::newRow("an option set only there comes in")
            << std::string() << std::string() << thirty << std::string("ClipboardSeconds")
            << std::string("30") << false << true << false;
        // The start and the current store keep the fixture's "pw", so only the other side changed
        // it. A password is reported by its own flag and does not count as a changed option.
        QTest::newRow("a password changed there comes in")
            << std::string() << std::string() << std::string("PWord=new\n") << std::string("PWord")
            << std::string("new") << true << false << false;
    }

    void settings() {
        QFETCH(std::string, start);
        QFETCH(std::string, now);
        QFETCH(std::string, other);
        QFETCH(std::string, key);
        QFETCH(std::string, merged);
        QFETCH(bool, passwordCameIn);
        QFETCH(bool, optionsChanged);
        QFETCH(bool, lacksOurs);
        // Settings lines before "[Options]" belong to [General]: a password line replaces
        // the fixture's own there.
        auto store = [](const std::string& settings) {
            std::string text = storeText({"W:Bank:1"}, settings);
            // storeText has already written its own password line, and a second one would leave
            // the key in the section twice. The nine characters are "PWord=pw" and its line break;
            // the first match is the fixture's line, as the settings come after it.
            if (settings.rfind("PWord=", 0) == 0)
                text.erase(text.find("PWord=pw\n"), 9);
            return text;
        };
        // The constructor cannot give the start any settings, so the session is made empty and its
        // text and history are then set from the row.
        Session session({}, {});
        session.text = store(now);
        session.history = MergeHistory(contentOf(store(start)));
        const MergePlan plan = session.merge(store(other));
        const StoreContent content = contentOf(session.text);
        // The password is the one key in the table that lives in the user's section.
        const std::string section = key == "PWord" ? "General" : "Options";
        QVERIFY(content.setting(section, key) == std::string_view(merged));
        QCOMPARE(plan.passwordCameIn, passwordCameIn);
        QCOMPARE(plan.optionsChanged, optionsChanged);
        QCOMPARE(plan.otherLacksSettings, lacksOurs);
    }

    void sameUser_data() {
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<QString>("otherPassword");
        QTest::addColumn<bool>("holdsARecordHeldHere");
        QTest::addColumn<bool>("same");
        // The session has been renamed from Ann to Bob in this test, so both its names have to be
        // recognised.
        QTest::newRow("the name at start-up") << "Ann"
                                              << "pw" << false << true;
        QTest::newRow("the name now") << "Bob"
                                      << "pw" << false << true;
        // The same password under a strange name is not enough without a record that is held here.
        QTest::newRow("another name") << "Carl"
                                      << "pw" << false << false;
        QTest::newRow("another case") << "ann"
                                      << "pw" << false << false;
        // A name changed on the other machine.
        QTest::newRow("renamed there: our password and a record held here") << "Carl"
                                                                            << "pw" << true << true;
        // A shared record does not make up for a different password: a strange name needs both.
        QTest::newRow("renamed there: another password") << "Carl"
                                                         << "other" << true << false;
    }

    void sameUser() {
        QFETCH(QString, otherName);
        QFETCH(QString, otherPassword);
        QFETCH(bool, holdsARecordHeldHere);
        QFETCH(bool, same);
        // The history knows the user as Ann with Bank:1, while the session's current content, made
        // next, calls the user Bob.
        const MergeHistory history(contentOf(storeText({"W:Bank:1"})));
        std::string renamed = storeText({"W:Bank:1"});
        renamed.replace(renamed.find("Ann"), 3, "Bob");
        // Shop:2 is in both variants and unknown here, so Bank:1 alone decides whether the other
        // version holds a record of ours.
        std::string other = storeText(holdsARecordHeldHere ? QStringList{"W:Bank:1", "W:Shop:2"}
                                                           : QStringList{"W:Shop:2"});
        // Eight characters are replaced, leaving the line break after the password in place.
        other.replace(other.find("PWord=pw"), 8, "PWord=" + otherPassword.toStdString());
        other.replace(other.find("Ann"), 3, otherName.toStdString());
        QCOMPARE(tessarind::records::isSameUser(contentOf(renamed), contentOf(other), history),
                 same);
    }

    void textsThatAreNoStore_data() {
        QTest::addColumn<std::string>("text");
        QTest::newRow("empty") << std::string();
        // Forty characters end inside the count line of [Web]: the user's section takes 29 and the
        // header 6, which leaves "Numbe". The user is complete, so that alone must not pass for a
        // store.
        QTest::newRow("cut in a line") << storeText({"W:Bank:1"}).substr(0, 40);
        QTest::newRow("cut between records")
            << storeText({"W:Bank:1"}).replace(storeText({"W:Bank:1"}).find("SN1"), 16, "");
        QTest::newRow("garbage") << std::string("\x8f\x12\x7fzz\x01\n", 7);
        // The section and its count are in order; what is missing is the user's section.
        QTest::newRow("no user") << std::string("[Web]\nNumber=0\n");
        QTest::newRow("a count that is no count")
            << std::string("[General]\nUName=Ann\n[Web]\nNumber=x\n");
    }

    void textsThatAreNoStore() {
        QFETCH(std::string, text);
        StoreContent content;
        // Only the result is checked, not what a refused reading leaves in the content.
        QCOMPARE(readStoreContent(IniDocument(text), content, true), StoreReading::NoStore);
    }
};

QTEST_GUILESS_MAIN(StoreMergeTest)
#include "tst_storemerge.moc"
