// The About box and the credits form over a logged-in main window: their link labels, the
// window chain with its pointers, the buttons' flags and order, and the system-information
// command over a registry the test fills.
#include "DesktopFixture.h"
#include "desktop/AboutBox.h"
#include "desktop/BetaTesters.h"
#include "desktop/LinkLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <fstream>

using tessarind::desktop::AboutBox;
using tessarind::desktop::BetaTesters;
using tessarind::desktop::LinkLabel;
using tessarind::platform::kRegistryNumber;
using tessarind::platform::kRegistryText;
using tessarind::platform::kSharedToolsKey;
using tessarind::platform::kSharedToolsValue;
using tessarind::platform::kSystemInformationKey;
using tessarind::platform::kSystemInformationValue;
using tessarind::platform::ProgramStart;
using tessarind::platform::RegistryValue;
using tessarind::platform::WindowStyle;
using tessarind::testing::child;
using tessarind::testing::DesktopFixture;
using tessarind::testing::openForm;
using tessarind::testing::trigger;

namespace {

// Compared whole with the message box's text, so a change of case or wording in the program fails
// the rows of systemInformation() that expect it.
constexpr const char* kUnavailable = "System Information Is Unavailable At This Time";

// The default pointer of a window, as after unsetCursor().
bool showsDefaultPointer(const QWidget* widget) {
    // A window with no cursor of its own reports the arrow and does not take its parent's, so this
    // holds for an About box over a main window that still shows the busy pointer. An arrow set on
    // purpose passes as well.
    return widget->cursor().shape() == Qt::ArrowCursor;
}

// Needs a fixture whose start() has succeeded. Gives null when the menu command could not be
// triggered, so callers check the result before they use it.
AboutBox* openAbout(const DesktopFixture& fixture) {
    if (!trigger(*fixture.main, "About"))
        return nullptr;
    return openForm<AboutBox>(*fixture.main);
}

// Goes through the real button, so the About box must be open and enabled. The form is looked for
// among the About box's descendants, which means it has to be parented to that box to be found;
// null when none is showing.
BetaTesters* openCredits(AboutBox* about) {
    QTest::mouseClick(child<QPushButton>(about, "BTest"), Qt::LeftButton);
    // A credits form that was closed may still exist until its deletion runs, so hidden ones are
    // passed over and only the one on screen counts.
    for (BetaTesters* form : about->findChildren<BetaTesters*>()) {
        if (form->isVisible())
            return form;
    }
    return nullptr;
}

} // namespace

// Every test builds its own DesktopFixture, and a data-driven one does so for each row, so
// recorded requests, messages and registry values start empty and no test depends on the order
// they run in.
class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void linkLabelsOpenTheirTargets_data();
    void linkLabelsOpenTheirTargets();
    void creditsSecondLinkIsTheIconistsSecond();
    void linkLabelsLookLikeLinksButTakeNoFocus();
    void framesAndPictureShowTheProgramsIcon();
    void labelsShowTheirTextsInTheirColours_data();
    void labelsShowTheirTextsInTheirColours();
    void windowChainAndPointers();
    void closeBoxDoesWhatCloseDoes();
    void buttonsAreNoDefaultsAndEscapeIsSwallowed();
    void systemInformation_data();
    void systemInformation();
};

// Each row is named after the label it clicks. `onCredits` picks the form that holds the label,
// `caption` is what the user reads and `target` what the shell must be handed; the two differ in
// every row.
void TestAboutBox::linkLabelsOpenTheirTargets_data() {
    QTest::addColumn<bool>("onCredits");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("target");
    // Goes into the mail targets as it stands: the slash and the blanks are expected unescaped
    // between "mailto:" and the address in angle brackets.
    const QString author = QStringLiteral("Marrowind Software/ Alex Example");
    // The one target that is no mail address: the caption shows the scheme, but the shell gets the
    // address without it.
    QTest::newRow("WAddress") << false << "WAddress"
                              << "http://www.example.org"
                              << "www.example.org";
    QTest::newRow("EMNormal") << false << "EMNormal"
                              << "alex@example.org"
                              << "mailto:" + author + "<alex@example.org>";
    QTest::newRow("EM2Normal") << false << "EM2Normal"
                               << "alex.example@example.com"
                               << "mailto:" + author + "<alex.example@example.com>";
    QTest::newRow("IconistEM") << false << "IconistEM"
                               << "robin@example.net"
                               << "mailto:Robin Sample<robin@example.net>";
    QTest::newRow("IconistEM2") << false << "IconistEM2"
                                << "robin.sample@example.com"
                                << "mailto:Robin Sample<robin.sample@example.com>";
    QTest::newRow("Label3") << true << "Label3"
                            << "sam@example.org"
                            << "mailto:Sam Tester<sam@example.org>";
    QTest::newRow("Label5") << true << "Label5"
                            << "robin.sample@example.com"
                            << "mailto:Robin Sample<robin.sample@example.com>";
    QTest::newRow("Label7") << true << "Label7"
                            << "kim@example.net"
                            << "mailto:Kim Trial<kim@example.net>";
}

void TestAboutBox::linkLabelsOpenTheirTargets() {
    QFETCH(bool, onCredits);
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, target);
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    AboutBox* about = openAbout(fixture);
    QVERIFY(about != nullptr);
    QWidget* owner = about;
    // The credits form can be reached only through the About box. From here `owner` is whichever
    // form holds the label, because the request must name that form's window and not the one
    // beneath it.
    if (onCredits)
        owner = openCredits(about);
    QVERIFY(owner != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(owner));
    // The Latin-1 copy of the name is a temporary that lives to the end of this statement, long
    // enough for the lookup.
    auto* link = child<LinkLabel>(owner, label.toLatin1().constData());
    QVERIFY(link != nullptr);
    QCOMPARE(link->text(), caption);

    QTest::mouseClick(link, Qt::LeftButton);
    // One click, one request. The count also guards the front() below, which must not be called on
    // an empty list; a failed QCOMPARE leaves the test here.
    QCOMPARE(fixture.shell->requests.size(), std::size_t{1});
    const auto& request = fixture.shell->requests.front();
    QCOMPARE(QString::fromStdString(request.file), target);
    QCOMPARE(request.ownerWindow, static_cast<std::uintptr_t>(owner->winId()));
    QCOMPARE(request.operation, std::string("open"));
    // Parameters and directory are each the one-character text "1", not empty, while the show
    // command below is the number 1.
    QCOMPARE(request.parameters, std::string("1"));
    QCOMPARE(request.directory, std::string("1"));
    QCOMPARE(request.showCommand, 1);
    // Whatever the shell does, the form stays as it was and says nothing.
    QVERIFY(owner->isVisible());
    QVERIFY(owner->isEnabled());
    QCOMPARE(fixture.messages->all().size(), 0);
}

// Compares the two requests with each other and not with a fixed text, so the same person's
// address on the two forms cannot drift apart. The About box's link is clicked first, since that
// form is disabled once the credits are open; request 0 is therefore its own and request 1 the
// credits form's.
void TestAboutBox::creditsSecondLinkIsTheIconistsSecond() {
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    AboutBox* about = openAbout(fixture);
    QVERIFY(about != nullptr);
    QTest::mouseClick(child<LinkLabel>(about, "IconistEM2"), Qt::LeftButton);
    BetaTesters* credits = openCredits(about);
    QVERIFY(credits != nullptr);
    QTest::mouseClick(child<LinkLabel>(credits, "Label5"), Qt::LeftButton);
    QCOMPARE(fixture.shell->requests.size(), std::size_t{2});
    QCOMPARE(fixture.shell->requests[0].file, fixture.shell->requests[1].file);
    QCOMPARE(child<QLabel>(credits, "Label4")->text(), QStringLiteral("Robin Sample"));
}

void TestAboutBox::linkLabelsLookLikeLinksButTakeNoFocus() {
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    AboutBox* about = openAbout(fixture);
    QVERIFY(about != nullptr);
    const QList<LinkLabel*> links = about->findChildren<LinkLabel*>();
    // WAddress, EMNormal, EM2Normal, IconistEM and IconistEM2. The search covers all descendants,
    // so it has to run while no credits form is open, or that form's links would be counted too.
    QCOMPARE(links.size(), 5);
    for (const LinkLabel* link : links) {
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link->focusPolicy(), Qt::NoFocus);
        QCOMPARE(link->textFormat(), Qt::PlainText);
        QVERIFY(!link->autoFillBackground());
        // The links stand out by colour and pointer alone: an underline or bold face of their own
        // would make the fonts differ.
        QCOMPARE(link->font(), about->font());
    }
    // A press that is released outside the label is no click.
    LinkLabel* web = child<LinkLabel>(about, "WAddress");
    QTest::mousePress(web, Qt::LeftButton);
    // The point is in the label's own coordinates, so an x of its width plus 20 lies 20 pixels
    // past its right edge.
    QTest::mouseRelease(web, Qt::LeftButton, {}, QPoint(web->width() + 20, 2));
    QCOMPARE(fixture.shell->requests.size(), std::size_t{0});
}

void TestAboutBox::framesAndPictureShowTheProgramsIcon() {
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    const QIcon icon = fixture.main->windowIcon();
    QVERIFY(!icon.isNull());
    // With a 32 by 32 image in the icon, the picture checked below can be shown at its own size
    // without scaling.
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    AboutBox* about = openAbout(fixture);
    QVERIFY(about != nullptr);
    auto* picture = child<QLabel>(about, "Picture1");
    QVERIFY(picture != nullptr);
    QCOMPARE(picture->pixmap().size(), QSize(32, 32));
    QCOMPARE(picture->pos(), QPoint(8, 8));
    QCOMPARE(about->palette().color(QPalette::Window), QColor(224, 224, 224));
    // No title text (a blank: Qt would show the program's name for an empty title).
    QVERIFY(about->windowTitle().trimmed().isEmpty());
}

// Only the long licence text is not centred, and only Label1 departs from the shared dark red.
void TestAboutBox::labelsShowTheirTextsInTheirColours_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("centred");
    const QColor darkRed(128, 0, 0);
    QTest::newRow("Label1") << "Label1"
                            << "Marrowind Software" << QColor(0, 128, 0) << true;
    QTest::newRow("HeadNormal") << "HeadNormal"
                                << "Tessarind" << darkRed << true;
    QTest::newRow("VNormal") << "VNormal"
                             << "Version 1.02" << darkRed << true;
    QTest::newRow("NameNormal") << "NameNormal"
                                << "Written by Alex Example" << darkRed << true;
    QTest::newRow("IconBy") << "IconBy"
                            << "Icon by Robin Sample" << darkRed << true;
    QTest::newRow("CopyNormal") << "CopyNormal"
                                << "Tessarind is freeware: you may copy it and give it away, "
                                   "but you may not sell it."
                                << darkRed << false;
}

// The fit check at the end takes two forms because a wrapping label trades width for height: one
// that wraps must be tall enough at its present width, one that does not must be as wide as its
// text asks for.
void TestAboutBox::labelsShowTheirTextsInTheirColours() {
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(bool, centred);
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    AboutBox* about = openAbout(fixture);
    QVERIFY(about != nullptr);
    auto* shown = child<QLabel>(about, label.toLatin1().constData());
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->text(), text);
    QCOMPARE(shown->palette().color(QPalette::WindowText), colour);
    // The label paints no background, so the form's grey shows through behind the text.
    QVERIFY(!shown->autoFillBackground());
    QCOMPARE(shown->alignment().testFlag(Qt::AlignHCenter), centred);
    // Every text fits its label: nothing is cut off on screen.
    if (shown->wordWrap())
        QVERIFY(shown->heightForWidth(shown->width()) <= shown->height());
    else
        QVERIFY(shown->sizeHint().width() <= shown->width());
}

// Walks the chain main window, About box, credits form down and back up. At each step only the
// last window opened takes input, and those beneath it are disabled and show the busy pointer.
void TestAboutBox::windowChainAndPointers() {
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    tessarind::mainwin::Main* main = fixture.main.get();
    AboutBox* about = openAbout(fixture);
    QVERIFY(about != nullptr);
    QVERIFY(!main->isEnabled());
    QCOMPARE(main->cursor().shape(), Qt::BusyCursor);
    // Qt lets a child window stay enabled under a disabled parent, which a plain child widget
    // cannot.
    QVERIFY(about->isEnabled());
    QCOMPARE(about->cursor().shape(), Qt::ArrowCursor);
    // Not modal: what keeps input from the main window is its being disabled, so each close has to
    // enable the window beneath again.
    QVERIFY(!about->isModal());
    // The main window's close box is input too: refused while the About box is open.
    main->close();
    // close() sends its event to a disabled window too, so being disabled is not enough to refuse
    // it; the main window has to turn the event down itself.
    QVERIFY(!main->hasEnded());

    BetaTesters* credits = openCredits(about);
    QVERIFY(credits != nullptr);
    QVERIFY(!main->isEnabled());
    QCOMPARE(main->cursor().shape(), Qt::BusyCursor);
    QVERIFY(!about->isEnabled());
    QCOMPARE(about->cursor().shape(), Qt::BusyCursor);
    QVERIFY(credits->isEnabled());
    QCOMPARE(credits->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!credits->isModal());
    // The About box's close box does nothing while the credits form is open.
    about->close();
    // An accepted close would have hidden the box and left the credits form without its owner on
    // screen.
    QVERIFY(about->isVisible());

    // The pointer turns null when the form is destroyed, so it can be asked after the click, when
    // `credits` itself may no longer be used.
    const QPointer<BetaTesters> closedCredits(credits);
    QTest::mouseClick(child<QPushButton>(credits, "cmdClose"), Qt::LeftButton);
    // Input goes back to the About box only.
    QVERIFY(about->isEnabled());
    QVERIFY(showsDefaultPointer(about));
    QVERIFY(!main->isEnabled());
    QCOMPARE(main->cursor().shape(), Qt::BusyCursor);
    // The form must be destroyed, not just hidden. QTRY_VERIFY runs the event loop while it waits,
    // which lets a deferred deletion happen.
    QTRY_VERIFY(closedCredits.isNull());

    const QPointer<AboutBox> closedAbout(about);
    QTest::mouseClick(child<QPushButton>(about, "OK"), Qt::LeftButton);
    QVERIFY(main->isEnabled());
    QVERIFY(showsDefaultPointer(main));
    QTRY_VERIFY(closedAbout.isNull());
    // Every opening starts afresh.
    AboutBox* again = openAbout(fixture);
    QVERIFY(again != nullptr);
    QVERIFY(again != closedAbout.data());
}

// Closing by the window's own box must undo the same things as the Close button: hide the form,
// enable the main window, reset its pointer and destroy the form.
void TestAboutBox::closeBoxDoesWhatCloseDoes() {
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    AboutBox* about = openAbout(fixture);
    QVERIFY(about != nullptr);
    QVERIFY(about->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!about->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const QPointer<AboutBox> closed(about);
    about->close();
    QVERIFY(!about->isVisible());
    QVERIFY(fixture.main->isEnabled());
    QVERIFY(showsDefaultPointer(fixture.main.get()));
    QTRY_VERIFY(closed.isNull());
    // Only the About box went away; the program itself goes on.
    QVERIFY(!fixture.main->hasEnded());
}

void TestAboutBox::buttonsAreNoDefaultsAndEscapeIsSwallowed() {
    DesktopFixture fixture;
    QVERIFY(fixture.start());
    AboutBox* about = openAbout(fixture);
    QVERIFY(about != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    auto* close = child<QPushButton>(about, "OK");
    auto* sysInfo = child<QPushButton>(about, "SysInfo");
    auto* credits = child<QPushButton>(about, "BTest");
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QCOMPARE(sysInfo->text(), QStringLiteral("System &Info"));
    QCOMPARE(credits->text(), QStringLiteral("&Beta testers"));
    // On screen: Close, Beta testers, System Info; in tab order: Close, System Info, Beta
    // testers.
    QVERIFY(close->x() < credits->x() && credits->x() < sysInfo->x());
    // nextInFocusChain() also steps through widgets that take no focus, so equality here means the
    // buttons are direct neighbours in the chain, with no label between them.
    QCOMPARE(close->nextInFocusChain(), sysInfo);
    QCOMPARE(sysInfo->nextInFocusChain(), credits);
    for (QPushButton* button : {close, sysInfo, credits}) {
        QVERIFY(!button->isDefault());
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter could
        // then press one that the user did not choose.
        QVERIFY(!button->autoDefault());
    }
    QTest::keyClick(about, Qt::Key_Escape);
    QVERIFY(about->isVisible());
    // Still disabled, so Escape has not undone the window chain behind a box that remains visible.
    QVERIFY(!fixture.main->isEnabled());

    BetaTesters* form = openCredits(about);
    QVERIFY(form != nullptr);
    auto* cmdClose = child<QPushButton>(form, "cmdClose");
    QVERIFY(!cmdClose->isDefault());
    QVERIFY(!cmdClose->autoDefault());
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QTest::keyClick(form, Qt::Key_Escape);
    form->close();
    // One check for both attempts: neither Escape nor close() takes the form away. In
    // windowChainAndPointers() its cmdClose button does.
    QVERIFY(form->isVisible());
}

void TestAboutBox::systemInformation_data() {
    // "first" and "second" set the two locations: "-" leaves one absent; "<folder>" stands for
    // a temporary folder, which holds MSINFO32.EXE when `programThere` is set.
    QTest::addColumn<QString>("first");
    // The registry type stored with the first value. The second is always written as text and
    // needs no such column.
    QTest::addColumn<uint>("firstType");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("programThere");
    // `installed` lists what the recording starter is able to start; `started` lists what it must
    // be asked to start, in order, including requests that fail.
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("unavailable");

    const QString exe = QStringLiteral("<folder>/MSINFO32.EXE");
    QTest::newRow("both absent") << "-" << 1u << "-" << false << QStringList() << QStringList()
                                 << true;
    // The starter would accept the program, but its file is not on disk, so no start is even
    // requested: the second location is tested for the file first.
    QTest::newRow("only second, program missing")
        << "-" << 1u << "<folder>" << false << QStringList{exe} << QStringList() << true;
    QTest::newRow("only second, program there")
        << "-" << 1u << "<folder>" << true << QStringList{exe} << QStringList{exe} << false;
    // The first path is requested and fails, and the message follows at once. The second location
    // would have worked but is not tried, because a first value that was found settles the choice.
    QTest::newRow("first not startable")
        << "/opt/info/sysinfo" << 1u << "<folder>" << true << QStringList{exe}
        << QStringList{"/opt/info/sysinfo"} << true;
    // No file is created at this path, yet it is requested and starts: unlike the second location,
    // the first is not checked on disk.
    QTest::newRow("first started without a test")
        << "/opt/info/sysinfo" << 1u << "-" << false << QStringList{"/opt/info/sysinfo"}
        << QStringList{"/opt/info/sysinfo"} << false;
    // Found, with an empty path: the second location is not tried.
    QTest::newRow("first of another type") << "/opt/info/sysinfo" << 3u << "<folder>" << true
                                           << QStringList{exe} << QStringList{""} << true;
    // The number becomes its decimal digits: 42 is requested as a program named "42", which is not
    // installed, so the message appears.
    QTest::newRow("first a number") << "42" << kRegistryNumber << "<folder>" << true
                                    << QStringList{exe} << QStringList{"42"} << true;
    // A value of 1100 characters counts as not found, so the second location is used and its
    // program starts without a message.
    QTest::newRow("first too long for the buffer")
        << QString(1100, QLatin1Char('x')) << 1u << "<folder>" << true << QStringList{exe}
        << QStringList{exe} << false;
}

void TestAboutBox::systemInformation() {
    QFETCH(QString, first);
    QFETCH(uint, firstType);
    QFETCH(QString, second);
    QFETCH(bool, programThere);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, started);
    QFETCH(bool, unavailable);

    DesktopFixture fixture;
    QTemporaryDir tools;
    // Takes its text by value because replace() changes it in place. Registry value, file on disk,
    // installed list and expected requests all pass through here and so name the same temporary
    // folder.
    const auto expand = [&tools](QString text) {
        return text.replace(QStringLiteral("<folder>"), tools.path()).toStdString();
    };
    // An absent location is never written at all, which is not the same as writing an empty value.
    if (first != QLatin1String("-")) {
        // Text is stored with its closing zero byte, as registry strings are.
        std::string bytes = first.toStdString() + '\0';
        if (firstType == kRegistryNumber) {
            const std::uint32_t number = first.toUInt();
            // Four bytes, lowest first, each cast keeping the low eight bits: 42 is stored as 2A
            // 00 00 00.
            bytes = std::string{static_cast<char>(number & 0xff), static_cast<char>(number >> 8),
                                static_cast<char>(number >> 16), static_cast<char>(number >> 24)};
        }
        fixture.registry->set(kSystemInformationKey, kSystemInformationValue,
                              RegistryValue{firstType, bytes});
    }
    if (second != QLatin1String("-"))
        fixture.registry->setText(kSharedToolsKey, kSharedToolsValue, expand(second));
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the button is clicked.
    if (programThere)
        std::ofstream(expand(QStringLiteral("<folder>/MSINFO32.EXE"))) << "program";
    for (const QString& program : installed)
        fixture.programs->installed.insert(expand(program));

    // Registry, file and installed programs are all in place before the program starts, so the
    // result does not depend on when it reads them.
    QVERIFY(fixture.start());
    AboutBox* about = openAbout(fixture);
    QVERIFY(about != nullptr);
    QTest::mouseClick(child<QPushButton>(about, "SysInfo"), Qt::LeftButton);

    // Checked before the loop, which indexes `requests` by the positions in `started`. A row that
    // expects none passes only if nothing was requested.
    QCOMPARE(fixture.programs->requests.size(), static_cast<std::size_t>(started.size()));
    for (qsizetype i = 0; i < started.size(); ++i) {
        // The whole request is compared: the second field must be empty and the window opened
        // normally and activated. For the row that expects "", the request is still made, with an
        // empty program name.
        QVERIFY(fixture.programs->requests[static_cast<std::size_t>(i)] ==
                (ProgramStart{expand(started[i]), {}, WindowStyle::NormalActivated}));
    }
    if (unavailable) {
        QCOMPARE(fixture.messages->all().size(), 1);
        const tessarind::forms::Message& message = fixture.messages->all().front();
        QCOMPARE(message.title, QStringLiteral("Tessarind"));
        QCOMPARE(message.text, QString::fromLatin1(kUnavailable));
        QCOMPARE(message.icon, QMessageBox::NoIcon);
    } else {
        // A successful start says nothing to the user.
        QCOMPARE(fixture.messages->all().size(), 0);
    }
    // The About box stays open and usable.
    QVERIFY(about->isVisible());
    QVERIFY(about->isEnabled());
}

// The forms are widgets and need a QApplication, which this macro creates before it runs the
// tests.
QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
