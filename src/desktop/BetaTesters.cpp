/*
 * Builds a small credits dialog: a note of thanks, one row per tester with a name and a mail link,
 * and a close button. The constructor places everything by fixed measures in twips and calls
 * addTester for the rows. A click on a link goes to shellOpen with the opener passed in, which is
 * held by reference and must outlive the form.
 */
#include "desktop/BetaTesters.h"

#include "desktop/BlankTitle.h"
#include "desktop/Credits.h"
#include "desktop/HyperDec.h"
#include "desktop/LinkLabel.h"
#include "forms/FormPlacement.h"

#include <QLabel>
#include <QPushButton>

namespace tessarind::desktop {

namespace {

// The form's measures, in twips.
constexpr int kWidth = 5400;
constexpr int kHeight = 3000;
constexpr int kMargin = 240;
constexpr int kRowHeight = 270;
// The names end 120 twips before this, at 2400, so they have 2160 twips of width from the margin
// on.
constexpr int kAddressLeft = 2520;

const QColor kDarkRed(128, 0, 0);

void colour(QLabel* label, const QColor& colour) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

} // namespace

BetaTesters::BetaTesters(platform::ShellOpener& shell, QWidget* parent)
    : forms::FixedDialog(parent), shell_(shell) {
    setObjectName(QStringLiteral("BetaTesters"));
    setBlankTitle(*this);
    setFixedSize(forms::twipsSize(kWidth, kHeight));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(colours);

    // The note has 900 twips for its wrapped lines and ends at 1080, 180 above the first tester.
    QLabel* note = forms::placedLabel(
        this, "Label1",
        QStringLiteral("Marrowind Software would like to thank the people listed below for "
                       "testing this release of Tessarind, for reporting the faults they found "
                       "and for suggesting new features:"),
        forms::twipsRect(kMargin, 180, kWidth - 2 * kMargin, 900));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    colour(note, kDarkRed);

    // The rows are 330 twips apart and the last ends at 1920 + 270 = 2190. A fourth at 2250 would
    // run into the button at 2400, so another row needs a taller form and a lower button.
    addTester("Label2", "Label3", QString::fromUtf8(credits::kTester1Name),
              QString::fromUtf8(credits::kTester1Email), 1260);
    // The second tester is the icon's author, with the same address as in the About box.
    addTester("Label4", "Label5", QString::fromUtf8(credits::kIconAuthorName),
              QString::fromUtf8(credits::kIconAuthorEmail2), 1590);
    addTester("Label6", "Label7", QString::fromUtf8(credits::kTester3Name),
              QString::fromUtf8(credits::kTester3Email), 1920);

    constexpr int kButtonWidth = 1215;
    cmdClose_ =
        forms::placedButton(this, "cmdClose", QStringLiteral("&Close"),
                            forms::twipsRect((kWidth - kButtonWidth) / 2, 2400, kButtonWidth, 375));
    // Not a default button: Enter presses nothing.
    cmdClose_->setAutoDefault(false);
    cmdClose_->setDefault(false);
    connect(cmdClose_, &QPushButton::clicked, this, &BetaTesters::cmdClose_Click);
}

// Makes one row. Label and link are children of the form, which deletes them, and `name` serves
// both as the caption and in the mail target.
void BetaTesters::addTester(const char* nameLabel, const char* linkLabel, const QString& name,
                            const QString& address, int top) {
    QLabel* label = forms::placedLabel(
        this, nameLabel, name,
        forms::twipsRect(kMargin, top, kAddressLeft - kMargin - 120, kRowHeight));
    colour(label, kDarkRed);
    auto* link = new LinkLabel(address, mailTarget(name, address), this);
    link->setObjectName(QLatin1String(linkLabel));
    link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The link is as wide as its address, but at most 5400 - 240 - 2520 = 2640 twips, so that it
    // stops at the right margin.
    const int width =
        std::min(link->sizeHint().width(), forms::twips(kWidth - kMargin - kAddressLeft));
    link->setGeometry(forms::twips(kAddressLeft), forms::twips(top), width,
                      forms::twips(kRowHeight));
    connect(link, &LinkLabel::clicked, this,
            [this](const QString& target) { shellOpen(shell_, this, target); });
}

// Ends the dialog with the result Accepted.
void BetaTesters::cmdClose_Click() {
    done(Accepted);
}

} // namespace tessarind::desktop
