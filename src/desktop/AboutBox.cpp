/*
 * Builds a dialog of fixed size from labels, links and buttons placed by hand in twips, and
 * answers its three buttons. Clicks on the links go through shellOpen. StartSysInfo looks for a
 * program's path in the registry by way of GetKeyValue, starts it, and shows one message for
 * whatever failed. The close box is led through closeEvent to OK_Click, which ends the dialog,
 * while reject is empty so that Escape has no effect. The services are held as references and must
 * outlive the box.
 */
#include "desktop/AboutBox.h"

#include "desktop/BetaTesters.h"
#include "desktop/BlankTitle.h"
#include "desktop/Credits.h"
#include "desktop/HyperDec.h"
#include "desktop/LinkLabel.h"
#include "desktop/ProgramIcon.h"
#include "forms/FormPlacement.h"
#include "forms/WindowChain.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <exception>
#include <filesystem>

namespace tessarind::desktop {

namespace {

// The form's measures, in twips.
constexpr int kWidth = 5400;
constexpr int kHeight = 4800;
constexpr int kMargin = 120;
constexpr int kLineHeight = 270;
// The buttons end at 4230 + 375 = 4605, which leaves 195 twips to the form's lower edge.
constexpr int kButtonTop = 4230;
constexpr int kButtonWidth = 1335;
constexpr int kButtonHeight = 375;

// How much of a value the registry hands over at most.
constexpr std::size_t kValueBuffer = 1024;

const QColor kDarkRed(128, 0, 0);

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The label's palette is copied, changed in its text colour alone and set again, so its other
// colours stay.
void colour(QLabel* label, const QColor& colour) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

// The label spans the form between its margins, 5400 - 240 = 5160 twips, so centring the text in
// it centres it on the form. It comes out dark red; a caller that wants another colour sets it
// afterwards.
QLabel* centredLabel(QWidget* form, const char* name, const QString& caption, int top,
                     int height = kLineHeight) {
    QLabel* label = forms::placedLabel(
        form, name, caption, forms::twipsRect(kMargin, top, kWidth - 2 * kMargin, height));
    label->setAlignment(Qt::AlignCenter);
    colour(label, kDarkRed);
    return label;
}

QPushButton* button(QWidget* form, const char* name, const QString& caption, int left) {
    QPushButton* pushButton = forms::placedButton(
        form, name, caption, forms::twipsRect(left, kButtonTop, kButtonWidth, kButtonHeight));
    // No button is the default: Enter presses none of them.
    pushButton->setAutoDefault(false);
    pushButton->setDefault(false);
    return pushButton;
}

} // namespace

// CustomizeWindowHint turns off the default title bar hints, so that just the title and the close
// box named beside it are asked for.
AboutBox::AboutBox(AboutServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      services_(services) {
    setObjectName(QStringLiteral("AboutBox"));
    setBlankTitle(*this);
    setFixedSize(forms::twipsSize(kWidth, kHeight));
    setSizeGripEnabled(false);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(colours);

    auto* picture =
        forms::placed<QLabel>(this, "Picture1", forms::twipsRect(kMargin, kMargin, 480, 480));
    picture->setPixmap(programPicture());

    QLabel* company = centredLabel(this, "Label1", QStringLiteral("Marrowind Software"), 150, 450);
    // Moves the label from the full width to the right of the picture, which ends at 120 + 480 =
    // 600. The label begins at 720 and is 5400 - 720 - 120 = 4560 wide.
    company->setGeometry(forms::twipsRect(720, 150, kWidth - 720 - kMargin, 450));
    colour(company, QColor(0, 128, 0));
    QFont companyFont(QStringLiteral("EnemaLight"));
    companyFont.setPointSizeF(14.25);
    companyFont.setWeight(QFont::Light);
    company->setFont(companyFont);

    // Taller than the usual line: 12.75 points are 255 twips, which would nearly fill the 270 of
    // kLineHeight.
    QLabel* head = centredLabel(this, "HeadNormal", QStringLiteral("Tessarind"), 690, 390);
    QFont headFont(QStringLiteral("Lucida Casual"));
    headFont.setPointSizeF(12.75);
    headFont.setBold(true);
    head->setFont(headFont);

    centredLabel(this, "VNormal", QStringLiteral("Version 1.02"), 1080);
    centredLabel(this, "NameNormal", QStringLiteral("Written by ") + text(credits::kAuthorName),
                 1380);
    const QString authorEmail = text(credits::kAuthorEmail);
    const QString authorEmail2 = text(credits::kAuthorEmail2);
    // The three links follow at steps of 270 twips, exactly kLineHeight, so a taller line would
    // make them overlap.
    addLink("EMNormal", authorEmail, mailTarget(authorDisplayName(), authorEmail), 1650);
    addLink("EM2Normal", authorEmail2, mailTarget(authorDisplayName(), authorEmail2), 1920);
    addLink("WAddress", makerWebAddress(), makerSiteTarget(), 2190);

    const QString iconist = text(credits::kIconAuthorName);
    centredLabel(this, "IconBy", QStringLiteral("Icon by ") + iconist, 2550);
    const QString iconistEmail = text(credits::kIconAuthorEmail);
    const QString iconistEmail2 = text(credits::kIconAuthorEmail2);
    addLink("IconistEM", iconistEmail, mailTarget(iconist, iconistEmail), 2820);
    addLink("IconistEM2", iconistEmail2, mailTarget(iconist, iconistEmail2), 3090);

    // The notice ends at 3420 + 660 = 4080, 150 twips above the buttons; longer wording has to fit
    // into that height.
    QLabel* notice = forms::placedLabel(
        this, "CopyNormal",
        QStringLiteral("Tessarind is freeware: you may copy it and give it away, but you may "
                       "not sell it."),
        forms::twipsRect(2 * kMargin, 3420, kWidth - 4 * kMargin, 660));
    notice->setWordWrap(true);
    colour(notice, kDarkRed);

    OK_ = button(this, "OK", QStringLiteral("&Close"), 2 * kMargin);
    // The lefts work out as 240, 2032 (4065 / 2 rounded down) and 3825, with gaps of 457 and 458
    // between the buttons.
    BTest_ = button(this, "BTest", QStringLiteral("&Beta testers"), (kWidth - kButtonWidth) / 2);
    SysInfo_ = button(this, "SysInfo", QStringLiteral("System &Info"),
                      kWidth - 2 * kMargin - kButtonWidth);
    // The tab order is not the order on screen: Close, System Info, Beta testers.
    setTabOrder(OK_, SysInfo_);
    // setTabOrder links two widgets at a time, so this call has to begin with the button the one
    // before ended with.
    setTabOrder(SysInfo_, BTest_);
    OK_->setFocus();

    connect(OK_, &QPushButton::clicked, this, &AboutBox::OK_Click);
    connect(BTest_, &QPushButton::clicked, this, &AboutBox::BTest_Click);
    connect(SysInfo_, &QPushButton::clicked, this, &AboutBox::StartSysInfo);
}

// The link is a child of the box, which deletes it; the pointer returned does not pass on
// ownership.
LinkLabel* AboutBox::addLink(const char* name, const QString& caption, const QString& target,
                             int top) {
    auto* link = new LinkLabel(caption, target, this);
    link->setObjectName(QLatin1String(name));
    link->setAlignment(Qt::AlignCenter);
    // As wide as its caption and centred, so that the hand shows only over the address.
    const int width = std::min(link->sizeHint().width(), forms::twips(kWidth - 2 * kMargin));
    // The width is already in pixels, as it comes from the size hint, so the form's width is
    // converted before the two are subtracted.
    link->setGeometry((forms::twips(kWidth) - width) / 2, forms::twips(top), width,
                      forms::twips(kLineHeight));
    connect(link, &LinkLabel::clicked, this,
            [this](const QString& linkTarget) { shellOpen(services_.shell, this, linkTarget); });
    return link;
}

// Ends the dialog through done, because reject is overridden to do nothing.
void AboutBox::OK_Click() {
    done(Accepted);
}

// QDialog calls this for Escape; the empty body keeps the box open.
void AboutBox::reject() {}

// The event is refused in either case, and the dialog is ended by OK_Click instead. QDialog's own
// handler is not called, since it relies on reject to close.
void AboutBox::closeEvent(QCloseEvent* event) {
    event->ignore();
    // While the credits form is open this box takes no input, its close box included.
    if (isEnabled())
        OK_Click();
}

void AboutBox::BTest_Click() {
    // The form is made by the function passed in, with the parent that showOver hands to it.
    forms::showOver(*this,
                    [this](QWidget* parent) { return new BetaTesters(services_.shell, parent); },
                    {.busyPointer = true});
}

// Two registry values are tried in turn: the first holds the program's whole path, the second just
// a folder to which the file name is added. A missing value, a missing file, a refused start and
// an exception all leave `started` false and end in the same message.
void AboutBox::StartSysInfo() {
    bool started = false;
    try {
        std::string path;
        bool found =
            GetKeyValue(platform::RegistryRoot::LocalMachine, platform::kSystemInformationKey,
                        platform::kSystemInformationValue, path);
        if (!found) {
            std::string folder;
            if (GetKeyValue(platform::RegistryRoot::LocalMachine, platform::kSharedToolsKey,
                            platform::kSharedToolsValue, folder)) {
                // Only this location is checked for the file; the first one's path is
                // started as it is.
                const std::string candidate = folder + "/MSINFO32.EXE";
                // With an error code the check returns false for a path it cannot examine, instead
                // of throwing.
                std::error_code error;
                if (std::filesystem::is_regular_file(candidate, error)) {
                    path = candidate;
                    found = true;
                }
            }
        }
        // `found` is tested first, so nothing is started when neither place gave a path.
        started =
            found && services_.programs.start({path, {}, platform::WindowStyle::NormalActivated});
    } catch (const std::exception&) {
        started = false;
    }
    if (!started) {
        services_.messages.tell(this, forms::Message{QStringLiteral("Tessarind"),
                                                     QStringLiteral("System Information Is "
                                                                    "Unavailable At This Time"),
                                                     QMessageBox::NoIcon});
    }
}

bool AboutBox::GetKeyValue(platform::RegistryRoot root, const std::string& keyPath,
                           const std::string& valueName, std::string& text) {
    const std::optional<platform::RegistryValue> value =
        services_.registry.read(root, keyPath, valueName, kValueBuffer);
    if (!value) {
        text.clear();
        return false;
    }
    // The size the registry gave counts the ending NUL of a text; it is not part of it.
    std::string kept = value->bytes;
    // At most one NUL is taken off, so a text stored without one keeps its last character.
    if (!kept.empty() && kept.back() == '\0')
        kept.pop_back();
    // The number is read from the value's own bytes, not from `kept`: the four bytes 1, 2, 0, 0
    // end in a zero that was taken off there as if it were a NUL.
    if (value->type == platform::kRegistryText) {
        text = kept;
    } else if (value->type == platform::kRegistryNumber && value->bytes.size() >= 4) {
        std::uint32_t number = 0;
        // The lowest byte is stored first, so the loop runs from the last to the first: 1, 2, 0, 0
        // gives 2 * 256 + 1 = 513. The cast to unsigned char keeps a byte above 127 from turning
        // negative and spoiling the higher bits.
        for (int i = 3; i >= 0; --i)
            number = (number << 8) |
                     static_cast<unsigned char>(value->bytes[static_cast<std::size_t>(i)]);
        text = std::to_string(number);
    }
    return true;
}

} // namespace tessarind::desktop
