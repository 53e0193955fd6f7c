// What a screen reader is told about each control of every window: its name, the text of the
// label beside it, and never the text of a password box or a password cell.
#include "desktop/AboutBox.h"
#include "forms/RecordGrid.h"
#include "identity/ChangeUserProfile.h"
#include "identity/Identify.h"
#include "identity/NwUser.h"
#include "mainwin/MainWindow.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using tessarind::mainwin::Main;
using tessarind::records::CategoryDescription;
using tessarind::testing::clickTab;
using tessarind::testing::RunningMain;
using tessarind::testing::trigger;

namespace {

// open() logs in with the password given here. Both record passwords begin with "Dummy-", the text
// the grid test searches for, and no other value does. The Misc record has no password.
const QByteArray kStore = "[General]\nUName=Ann\nPWord=pw\n"
                          "[Web]\nNumber=1\nSN1=Bank\nPW1=Dummy-web-1\n"
                          "[Email]\nNumber=1\nSN1=Home\nPW1=Dummy-mail-1\n"
                          "[Misc]\nNumber=1\nMN1=Door\n";

// A test-only secret typed into every password box.
const QString kTypedSecret = QStringLiteral("Dummy-typed-1");

// A string_view need not end in a null character, so the length is passed along.
QString fromLatin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A widget without an accessible interface gives an empty text, so the callers' comparisons fail
// instead of using a null pointer.
QString accessibleText(QWidget* widget, QAccessible::Text which) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(which) : QString();
}

// A running main window and one of its windows, open.
struct OpenWindow {
    // Held by pointer, so the program stays at one address while this struct is returned from
    // open().
    std::unique_ptr<RunningMain> running = std::make_unique<RunningMain>();
    // Not owned: it is the main window or one of the windows found through it, so it is valid only
    // as long as this struct lives.
    QWidget* window = nullptr;
};

// The form names of the table: "first run", "login", "main", "profile", "options", "about",
// "credits", and "<tab> add", "<tab> change", "<tab> delete" for the tabs 0 to 2.
OpenWindow open(const QString& form) {
    // The window stays null whenever a step below fails, and the tests check for that first.
    OpenWindow open;
    RunningMain& running = *open.running;
    // With no store in the folder the program starts with the first-run form. The other windows
    // need an existing user, so the store must be written before the main window is built.
    if (form != QLatin1String("first run"))
        running.folder.writeStore(kStore.toStdString());
    running.main = std::make_unique<Main>(
        running.folder.path(), tessarind::testing::testServices(running.messages, running.shell));
    Main& main = *running.main;
    // Loading opens the login or the first-run form, so the two early returns below need no login.
    main.Form_Load();
    if (form == QLatin1String("first run")) {
        open.window = tessarind::testing::openForm<tessarind::identity::NwUser>(main);
        return open;
    }
    if (form == QLatin1String("login")) {
        open.window = tessarind::testing::openForm<tessarind::identity::Identify>(main);
        return open;
    }
    // Everything from here on lies behind the login, which uses the password in kStore.
    if (!tessarind::testing::logIn(main, QStringLiteral("pw")) ||
        !QTest::qWaitForWindowExposed(&main))
        return open;
    if (form == QLatin1String("main")) {
        open.window = &main;
    } else if (form == QLatin1String("profile")) {
        if (trigger(main, "chgUsrProf"))
            open.window =
                tessarind::testing::openForm<tessarind::identity::ChangeUserProfile>(main);
    } else if (form == QLatin1String("options")) {
        if (trigger(main, "ShowOptions"))
            open.window = main.findChild<QDialog*>(QStringLiteral("OptionsDialog"));
    } else if (form == QLatin1String("about") || form == QLatin1String("credits")) {
        auto* about = trigger(main, "About")
                          ? tessarind::testing::openForm<tessarind::desktop::AboutBox>(main)
                          : nullptr;
        // The credits are opened from the about box, so that box has to be open first and its
        // button clicked.
        if (about != nullptr && form == QLatin1String("credits")) {
            QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("BTest")),
                              Qt::LeftButton);
            open.window = about->findChild<QDialog*>(QStringLiteral("BetaTesters"));
        } else {
            open.window = about;
        }
    } else {
        // "1 change", for example, splits into tab 1 and the command ChangeEnt. A last word that
        // is neither add nor change selects DeleteEntry, so a new form name needs a branch of its
        // own above.
        const QStringList parts = form.split(u' ');
        clickTab(main, parts.front().toInt());
        const char* command = parts.back() == QLatin1String("add")      ? "cmdNewEntry"
                              : parts.back() == QLatin1String("change") ? "ChangeEnt"
                                                                        : "DeleteEntry";
        // The command acts on the tab clicked just before, so the order of the two steps matters.
        if (trigger(main, command))
            open.window = main.openRecordDialog();
    }
    return open;
}

// Seven single windows and three dialogs for each of three tabs make 16 names, each one understood
// by open().
QStringList everyForm() {
    QStringList forms{"first run", "login", "main", "profile", "options", "about", "credits"};
    for (int tab = 0; tab < 3; ++tab) {
        for (const char* purpose : {"add", "change", "delete"})
            forms.append(QString::number(tab) + u' ' + QLatin1String(purpose));
    }
    return forms;
}

// The controls a user reaches: every widget that takes the focus, except the inner line
// edit of a spin box, which is the spin box itself to a screen reader.
QList<QWidget*> controlsOf(QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // findChildren() searches the whole tree below the window but does not return the window
        // itself. The second condition therefore drops every child that is a window of its own,
        // such as a dialog owned by the main window.
        if (widget->focusPolicy() == Qt::NoFocus || widget->isWindow() != (widget == window))
            continue;
        if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr)
            continue;
        // A control inside such a dialog is not a window itself and passes the test above;
        // window() names the dialog it really belongs to.
        if (widget->window() == window)
            controls.append(widget);
    }
    return controls;
}

} // namespace

// Each row starts a program of its own through open(), so text typed or a dialog opened in one row
// cannot affect the next. The names are read through Qt's accessible interfaces, the source a
// screen reader is served from.
class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void controlIsNamedAfterItsLabel_data();
    void controlIsNamedAfterItsLabel();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void gridPasswordsAreNotSpoken();
};

void TestAccessibleNames::controlIsNamedAfterItsLabel_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("password");

    // Adds one row named "form: control". The last argument marks a password box and may be left
    // out for other controls.
    const auto row = [](const char* form, const char* control, const char* name,
                        bool password = false) {
        QTest::addRow("%s: %s", form, control)
            << QString::fromLatin1(form) << QString::fromLatin1(control)
            << QString::fromLatin1(name) << password;
    };
    row("first run", "UName", "Name:");
    row("first run", "PWord", "Password:", true);
    row("first run", "ConPass", "Confirm:", true);
    row("first run", "cmdOK", "OK");
    row("first run", "cmdExit", "Exit");
    row("login", "UName", "Name:");
    row("login", "PWord", "Password:", true);
    // A tab strip is announced by its selected tab.
    row("main", "TabStrip1", "Web sites");
    row("main", "WebData", "Web sites");
    row("main", "EMailData", "E-mail");
    row("main", "MiscData", "Miscellaneous");
    row("profile", "Option1", "Name");
    row("profile", "Option2", "Password");
    row("profile", "usrName", "Name");
    row("profile", "curPass", "Current password:", true);
    row("profile", "newPass", "New password:", true);
    row("profile", "newPassConfirm", "Confirm new password:", true);
    row("profile", "cmdChange", "Change");
    row("options", "spnClipboardSeconds", "Clear the clipboard after (seconds):");
    row("options", "spnIdleLockMinutes", "Lock when idle for (minutes):");
    row("options", "chkLockWithSession", "Lock when the desktop session locks");
    row("options", "cmdOK", "OK");
    row("options", "cmdCancel", "Cancel");
    row("about", "OK", "Close");
    row("about", "SysInfo", "System Info");
    row("about", "BTest", "Beta testers");
    row("credits", "cmdClose", "Close");

    // The record dialogs: every box after the label of its row.
    for (int tab = 0; tab < 3; ++tab) {
        // The index serves both as tab number and as position in categories(), so the two orders
        // must agree.
        const CategoryDescription& category =
            tessarind::records::categories()[static_cast<std::size_t>(tab)];
        for (const bool adding : {true, false}) {
            const QString form = QString::number(tab) + (adding ? " add" : " change");
            // Box names and labels come from the category table, so a field added there gets its
            // add and change rows without an edit here.
            for (const auto& field : category.fields) {
                const QString box = fromLatin1(adding ? field.addBox : field.changeBox);
                QTest::addRow("%s: %s", qPrintable(form), qPrintable(box))
                    << form << box << fromLatin1(adding ? field.addLabel : field.changeLabel)
                    << field.isPassword;
            }
            // The confirmation box gets a row by hand because the loop above covers only the
            // category's fields.
            if (category.confirmsPassword) {
                QTest::addRow("%s: PassConfirm", qPrintable(form))
                    << form << QStringLiteral("PassConfirm") << QStringLiteral("Confirm:") << true;
            }
        }
    }
}

// The name a screen reader announces; a password box shows and tells only its mask.
void TestAccessibleNames::controlIsNamedAfterItsLabel() {
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(bool, password);

    // Keep this object until the end of the test: the window and its widgets go when it is
    // destroyed.
    const OpenWindow opened = open(form);
    QVERIFY(opened.window != nullptr);
    auto* widget = opened.window->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QCOMPARE(accessibleText(widget, QAccessible::Name), name);

    auto* box = qobject_cast<QLineEdit*>(widget);
    // Buttons, grids and other controls that are not line edits have nothing more to check than
    // their name.
    if (box == nullptr)
        return;
    // Checked both ways: a password box must mask its text, and an ordinary box must not.
    QCOMPARE(box->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
    if (!password)
        return;
    box->setFocus();
    box->setText(kTypedSecret);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
    // This state is what tells a screen reader that it is dealing with a password box.
    QVERIFY(face->state().passwordEdit);
    QVERIFY(!face->text(QAccessible::Value).contains(kTypedSecret));
    QAccessibleTextInterface* text = face->textInterface();
    // The text interface is a second way to the content, beside the value. A control may lack it,
    // and then nothing can be read that way.
    QVERIFY(text == nullptr || !text->text(0, text->characterCount()).contains(kTypedSecret));
}

void TestAccessibleNames::everyControlHasAName_data() {
    QTest::addColumn<QString>("form");
    for (const QString& form : everyForm())
        QTest::newRow(qPrintable(form)) << form;
}

// No control is left for a screen reader to announce as nothing.
void TestAccessibleNames::everyControlHasAName() {
    QFETCH(QString, form);
    const OpenWindow opened = open(form);
    QVERIFY(opened.window != nullptr);
    const QList<QWidget*> controls = controlsOf(opened.window);
    // Without this check a window in which no control was found would pass, since the loop would
    // have nothing to test.
    QVERIFY(!controls.isEmpty());
    for (QWidget* control : controls) {
        // The object name may be empty, so the class name is added to help find the control that
        // failed.
        QVERIFY2(!accessibleText(control, QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(control->objectName() + u' ' + control->metaObject()->className()));
    }
}

// The grid's cells are read out by the model's text: a password cell gives its mask.
void TestAccessibleNames::gridPasswordsAreNotSpoken() {
    const OpenWindow opened = open(QStringLiteral("main"));
    QVERIFY(opened.window != nullptr);
    Main& main = *opened.running->main;
    // Only the first two tabs have a stored password in kStore, so only they could give one away.
    for (int tab : {0, 1}) {
        clickTab(main, tab);
        const CategoryDescription& category =
            tessarind::records::categories()[static_cast<std::size_t>(tab)];
        tessarind::forms::RecordGrid& grid = main.grid(category);
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(&grid)->tableInterface();
        QVERIFY(table != nullptr);
        for (int column = 0; column < category.columnCount(); ++column) {
            QAccessibleInterface* cell = table->cellAt(0, column);
            QVERIFY(cell != nullptr);
            // "Dummy-web-1" and "Dummy-mail-1" share this beginning, so one search serves both
            // tabs. All columns are searched, so a password turning up in the wrong one is noticed
            // too.
            const bool spoken = cell->text(QAccessible::Name).contains(QStringLiteral("Dummy-"));
            QVERIFY2(!spoken, qPrintable(QStringLiteral("column %1").arg(column)));
        }
        // The record's name is read out, so the cells were reached at all.
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), grid.cellText(1, 0));
    }
}

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
