// Every grid header can be read whole at the desktop's font, and a grid wider than its frame
// scrolls sideways while the main window keeps its size. A column's border can be dragged
// until the tab's next fill, and a cell its column cuts short shows its text as a tooltip.
#include "forms/RecordGrid.h"
#include "forms/Twips.h"
#include "mainwin/MainWindow.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <memory>

using tessarind::forms::RecordGrid;
using tessarind::mainwin::Main;
using tessarind::records::CategoryDescription;
using tessarind::testing::clickTab;

namespace {

const QByteArray kStore = "[General]\nUName=Ann\nPWord=pw\n"
                          "[Web]\nNumber=1\nSN1=Bank\n"
                          "[Email]\nNumber=1\nSN1=Home\n"
                          "[Misc]\nNumber=1\nMN1=Door\n";

const CategoryDescription& categoryAt(int tab) {
    return tessarind::records::categories()[static_cast<std::size_t>(tab)];
}

QString fromLatin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The width a header section needs to show its text uncut: the text at the header's own font
// (bold where the current column's header is drawn bold), the style's margin on either side
// of it, and the room of a sort indicator where one is drawn.
int neededWidth(const QHeaderView& header, const QString& text) {
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    QFont font = header.font();
    font.setBold(header.highlightSections());
    int width = QFontMetrics(font).horizontalAdvance(text) + 2 * margin;
    if (header.isSortIndicatorShown())
        width += header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header) + margin;
    return width;
}

// Shows the tab, reached from another one, so that the fill of the tab itself is what is seen.
void showTab(const Main& main, int tab) {
    clickTab(main, (tab + 1) % 3);
    clickTab(main, tab);
}

// A main window over kStore, logged in, with the tab's grid filled and shown.
std::unique_ptr<tessarind::testing::RunningMain> showingTab(int tab) {
    auto running = tessarind::testing::loggedInMain(kStore.toStdString());
    if (running != nullptr)
        showTab(*running->main, tab);
    return running;
}

QFont scaled(QFont font, double scale) {
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// The application's font, scaled for the test's life: the desktop's font as the program
// finds it when it starts.
class DesktopFont {
public:
    explicit DesktopFont(double scale) : original_(QApplication::font()) {
        QApplication::setFont(scaled(original_, scale));
    }
    ~DesktopFont() { QApplication::setFont(original_); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont original_;
};

// The desktop's font changed while the program runs. Qt hands such a change to every window,
// which passes it on to its children; without a running event loop (as here) QApplication
// does not, so the window is given the font as it would be.
void changeDesktopFont(Main& main, double scale) {
    main.setFont(scaled(main.font(), scale));
}

// The tooltip the grid shows for the cell of record 1 in `column`; nothing when it shows none.
QString tooltipOver(RecordGrid& grid, int column) {
    QToolTip::hideText();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QModelIndex cell = grid.model()->index(0, column);
    grid.scrollTo(cell);
    const QPoint at = grid.visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid.viewport(), &help);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return shown;
}

// When the desktop's font is set: before the program starts, or while it runs.
enum class FontTime { AtStart, WhileRunning };

} // namespace

Q_DECLARE_METATYPE(FontTime)

class TestGridHeaders : public QObject {
    Q_OBJECT
private slots:
    void aDraggedWidthLastsUntilTheTabsNextFill_data();
    void aDraggedWidthLastsUntilTheTabsNextFill();
    void aCutCellShowsItsTextAsATooltip_data();
    void aCutCellShowsItsTextAsATooltip();
    void everyHeaderIsAsWideAsItsText_data();
    void everyHeaderIsAsWideAsItsText();
    void aGridWiderThanItsFrameScrollsSideways_data();
    void aGridWiderThanItsFrameScrollsSideways();
    void aGridOpensAtItsFirstColumn_data();
    void aGridOpensAtItsFirstColumn();
};

void TestGridHeaders::everyHeaderIsAsWideAsItsText_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<double>("fontScale");
    QTest::addColumn<FontTime>("fontTime");
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = fromLatin1(categoryAt(tab).gridName);
        QTest::newRow(qPrintable(name + ", the desktop's font")) << tab << 1.0 << FontTime::AtStart;
        QTest::newRow(qPrintable(name + ", a larger desktop font"))
            << tab << 1.4 << FontTime::AtStart;
        QTest::newRow(qPrintable(name + ", the desktop's font enlarged while running"))
            << tab << 1.6 << FontTime::WhileRunning;
        QTest::newRow(qPrintable(name + ", the desktop's font made smaller while running"))
            << tab << 0.7 << FontTime::WhileRunning;
    }
}

// Each column is as wide as its twips width where that shows its header whole, and as wide
// as the header needs where it does not; at the next fill as well.
void TestGridHeaders::everyHeaderIsAsWideAsItsText() {
    QFETCH(int, tab);
    QFETCH(double, fontScale);
    QFETCH(FontTime, fontTime);
    const DesktopFont font(fontTime == FontTime::AtStart ? fontScale : 1.0);
    auto running = showingTab(tab);
    QVERIFY(running != nullptr);
    if (fontTime == FontTime::WhileRunning)
        changeDesktopFont(*running->main, fontScale);

    const CategoryDescription& category = categoryAt(tab);
    RecordGrid& grid = running->main->grid(category);
    const QHeaderView& header = *grid.horizontalHeader();
    bool widened = false;
    for (int fill = 0; fill < 2; ++fill) {
        for (int column = 0; column < category.columnCount(); ++column) {
            const QString text = grid.cellText(0, column);
            QCOMPARE(text, fromLatin1(category.fields[static_cast<std::size_t>(column)].header));
            const int twipsWidth = tessarind::forms::twipsToPixels(
                category.fields[static_cast<std::size_t>(column)].widthTwips);
            const int needed = neededWidth(header, text);
            QVERIFY2(header.sectionSize(column) >= needed,
                     qPrintable(QStringLiteral("%1 px for \"%2\", which needs %3 px")
                                    .arg(header.sectionSize(column))
                                    .arg(text)
                                    .arg(needed)));
            QCOMPARE(header.sectionSize(column),
                     std::max(twipsWidth, header.sectionSizeHint(column)));
            widened = widened || header.sectionSize(column) > twipsWidth;
        }
        showTab(*running->main, tab);
    }
    // Every category has a header that its twips width cuts at a larger font.
    if (fontScale > 1.0)
        QVERIFY(widened);
    // The rows follow the font too: a line of text fits in each.
    QVERIFY(grid.rowHeight(0) > QFontMetrics(grid.font()).height());
}

void TestGridHeaders::aGridWiderThanItsFrameScrollsSideways_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<double>("fontScale");
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = fromLatin1(categoryAt(tab).gridName);
        QTest::newRow(qPrintable(name + " at the desktop's font")) << tab << 1.0;
        QTest::newRow(qPrintable(name + " at twice the font")) << tab << 2.0;
    }
}

// The scroll bar shows exactly when the columns are wider than the grid's view, and it
// reaches the last column; the window itself keeps its fixed size.
void TestGridHeaders::aGridWiderThanItsFrameScrollsSideways() {
    QFETCH(int, tab);
    QFETCH(double, fontScale);
    auto running = showingTab(tab);
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    const QSize windowSize = main.size();
    const CategoryDescription& category = categoryAt(tab);
    RecordGrid& grid = main.grid(category);
    const QRect gridPlace = grid.geometry();
    changeDesktopFont(main, fontScale);

    const QHeaderView& header = *grid.horizontalHeader();
    QScrollBar& bar = *grid.horizontalScrollBar();
    // The layout follows a font change once the events are through.
    QTRY_COMPARE(bar.isVisible(), header.length() > grid.viewport()->width());
    if (fontScale > 1.0)
        QVERIFY(bar.isVisible());
    const int last = category.columnCount() - 1;
    const auto lastColumnInView = [&] {
        bar.setValue(bar.maximum());
        return header.sectionViewportPosition(last) + header.sectionSize(last) <=
               grid.viewport()->width();
    };
    QTRY_VERIFY(lastColumnInView());
    QCOMPARE(main.size(), windowSize);
    QCOMPARE(grid.geometry(), gridPlace);
    QCOMPARE(main.minimumSize(), main.maximumSize());
}

void TestGridHeaders::aGridOpensAtItsFirstColumn_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<double>("fontScale");
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = fromLatin1(categoryAt(tab).gridName);
        QTest::newRow(qPrintable(name + " at the desktop's font")) << tab << 1.0;
        QTest::newRow(qPrintable(name + " at a larger desktop font")) << tab << 1.5;
    }
}

// However wide the grid, its tab shows the records' names first, and the current record's
// row highlighted where they are.
void TestGridHeaders::aGridOpensAtItsFirstColumn() {
    QFETCH(int, tab);
    QFETCH(double, fontScale);
    const DesktopFont font(fontScale);
    auto running = tessarind::testing::loggedInMain(kStore.toStdString());
    QVERIFY(running != nullptr);
    clickTab(*running->main, tab);
    RecordGrid& grid = running->main->grid(categoryAt(tab));
    QCOMPARE(grid.currentRow(), 1);
    const QModelIndex name = grid.model()->index(0, 0);
    QVERIFY(grid.visualRect(name).intersects(grid.viewport()->rect()));
    QVERIFY(grid.selectionModel()->isSelected(name));
}

void TestGridHeaders::aDraggedWidthLastsUntilTheTabsNextFill_data() {
    QTest::addColumn<int>("tab");
    for (int tab = 0; tab < 3; ++tab)
        QTest::newRow(qPrintable(fromLatin1(categoryAt(tab).gridName))) << tab;
}

// The user drags the first column's right border: the column follows, keeps its width while
// the passwords are shown and a filter is typed, and the tab's next fill sets it again.
void TestGridHeaders::aDraggedWidthLastsUntilTheTabsNextFill() {
    QFETCH(int, tab);
    auto running = showingTab(tab);
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    RecordGrid& grid = main.grid(categoryAt(tab));
    QHeaderView& header = *grid.horizontalHeader();
    const int set = header.sectionSize(0);
    const int border = header.sectionViewportPosition(0) + set - 1;
    const int middle = header.height() / 2;
    QTest::mousePress(header.viewport(), Qt::LeftButton, {}, QPoint(border, middle));
    QTest::mouseMove(header.viewport(), QPoint(border + 40, middle));
    QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, QPoint(border + 40, middle));
    QCOMPARE(header.sectionSize(0), set + 40);

    QVERIFY(tessarind::testing::trigger(main, "ShowPasswords"));
    main.Search_Click();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("o"));
    QCOMPARE(header.sectionSize(0), set + 40);

    showTab(main, tab);
    QCOMPARE(header.sectionSize(0), set);
}

void TestGridHeaders::aCutCellShowsItsTextAsATooltip_data() {
    QTest::addColumn<bool>("password"); // the password column, else the name's
    QTest::addColumn<bool>("longText");
    QTest::addColumn<bool>("shown"); // the passwords shown
    QTest::addColumn<bool>("tooltip");
    QTest::newRow("a long name") << false << true << false << true;
    QTest::newRow("a short name") << false << false << false << false;
    QTest::newRow("a long password, masked") << true << true << false << false;
    QTest::newRow("a long password, shown") << true << true << true << true;
    QTest::newRow("a short password, shown") << true << false << true << false;
}

void TestGridHeaders::aCutCellShowsItsTextAsATooltip() {
    QFETCH(bool, password);
    QFETCH(bool, longText);
    QFETCH(bool, shown);
    QFETCH(bool, tooltip);
    const std::string text =
        longText ? std::string(20, 'w') + " a text no column shows whole" : "Ab";
    const std::string store = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=" + text +
                              "\nSA1=a.example\nUN1=ann\nPW1=" + text + "\nNC1=\n";
    auto running = tessarind::testing::loggedInMain(store);
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    if (shown)
        QVERIFY(tessarind::testing::trigger(main, "ShowPasswords"));
    const CategoryDescription& web = tessarind::records::webCategory();
    int column = 0;
    while (password && !web.fields[static_cast<std::size_t>(column)].isPassword)
        ++column;
    RecordGrid& grid = main.grid(web);
    // Dragged so narrow that even the mask is cut short: still no tooltip.
    if (password && !shown)
        grid.horizontalHeader()->resizeSection(column, 8);
    const QString seen = tooltipOver(grid, column);
    // Compared without printing: the text may be the password.
    QVERIFY(seen == (tooltip ? QString::fromStdString(text) : QString()));
}

QTEST_MAIN(TestGridHeaders)
#include "tst_gridheaders.moc"
