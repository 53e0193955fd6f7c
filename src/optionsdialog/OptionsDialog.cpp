#include "optionsdialog/OptionsDialog.h"

#include "autotype/AutoTypeSequence.h"
#include "forms/AccessibleName.h"
#include "forms/MessageService.h"
#include "records/Options.h"
#include "records/Session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tessarind::optionsdialog {

namespace {

// A spin box from 0 to `most`, showing `zeroText` for 0, which switches the option off.
QSpinBox* boundedSpinBox(QWidget* parent, const char* name, int most, const QString& zeroText) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, most);
    box->setSpecialValueText(zeroText);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The width at which `box` shows `text` whole at its own font: the text, the line edit's inner
// margin on each side and its cursor, in the frame the style draws around a line edit.
int widthShowing(const QLineEdit& box, const QString& text) {
    constexpr int kInnerMargin = 2;
    constexpr int kCursor = 1;
    const QMargins margins = box.textMargins();
    const int inside = box.fontMetrics().horizontalAdvance(text) + 2 * kInnerMargin + kCursor +
                       margins.left() + margins.right();
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    return box.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inside, box.sizeHint().height()),
                           &box)
        .width();
}

// Only the first key combination is a shortcut; an empty box is off.
std::string shortcutText(const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return {};
    return QKeySequence(sequence[0]).toString(QKeySequence::PortableText).toStdString();
}

// An empty box types the default sequence.
std::string sequenceText(const QString& text) {
    return text.isEmpty() ? std::string(autotype::kDefaultSequence) : text.toStdString();
}

} // namespace

OptionsDialog::OptionsDialog(records::Session& session, forms::MessageService& messages,
                             QWidget* parent)
    : forms::FixedDialog(parent), session_(session), messages_(messages) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(QStringLiteral("Options"));

    // Created in tab order. Laid out by the texts' own sizes, so that every caption can be
    // read whole at the desktop's font; the dialog keeps the size they need.
    lblClipboardSeconds_ =
        label(this, "lblClipboardSeconds", QStringLiteral("Clear the clip&board after (seconds):"));
    spnClipboardSeconds_ = boundedSpinBox(this, "spnClipboardSeconds",
                                          records::kMaxClipboardSeconds, QStringLiteral("Never"));
    lblIdleLockMinutes_ =
        label(this, "lblIdleLockMinutes", QStringLiteral("Lock when &idle for (minutes):"));
    spnIdleLockMinutes_ = boundedSpinBox(this, "spnIdleLockMinutes", records::kMaxIdleLockMinutes,
                                         QStringLiteral("Off"));
    chkLockWithSession_ =
        new QCheckBox(QStringLiteral("Lock when the desktop &session locks"), this);
    chkLockWithSession_->setObjectName(QStringLiteral("chkLockWithSession"));
    lblAutoTypeShortcut_ =
        label(this, "lblAutoTypeShortcut", QStringLiteral("&Auto-type shortcut (any window):"));
    kseAutoTypeShortcut_ = new QKeySequenceEdit(this);
    kseAutoTypeShortcut_->setObjectName(QStringLiteral("kseAutoTypeShortcut"));
    kseAutoTypeShortcut_->setClearButtonEnabled(true);
    lblAutoTypeSequence_ =
        label(this, "lblAutoTypeSequence", QStringLiteral("Auto-type se&quence:"));
    txtAutoTypeSequence_ = new QLineEdit(this);
    txtAutoTypeSequence_->setObjectName(QStringLiteral("txtAutoTypeSequence"));
    txtAutoTypeSequence_->setMaxLength(static_cast<int>(records::kMaxAutoTypeText));
    txtAutoTypeSequence_->setMinimumWidth(
        widthShowing(*txtAutoTypeSequence_,
                     QString::fromUtf8(autotype::kDefaultSequence.data(),
                                       static_cast<qsizetype>(autotype::kDefaultSequence.size()))));
    cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    forms::nameAfterLabel(lblClipboardSeconds_, spnClipboardSeconds_);
    forms::nameAfterLabel(lblIdleLockMinutes_, spnIdleLockMinutes_);
    forms::nameAfterLabel(lblAutoTypeShortcut_, kseAutoTypeShortcut_);
    // The box that takes the keys is the edit's own line edit: it carries the name too.
    if (auto* keys = kseAutoTypeShortcut_->findChild<QLineEdit*>())
        keys->setAccessibleName(kseAutoTypeShortcut_->accessibleName());
    forms::nameAfterLabel(lblAutoTypeSequence_, txtAutoTypeSequence_);
    chkLockWithSession_->setAccessibleName(forms::withoutAccelerator(chkLockWithSession_->text()));

    // Enter means OK wherever the focus is; a focused Cancel takes Enter itself.
    cmdOK_->setDefault(true);
    cmdCancel_->setAutoDefault(true);

    // OK then Cancel at the right, as on the program's other dialogs.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblClipboardSeconds_, 0, 0);
    layout->addWidget(spnClipboardSeconds_, 0, 1);
    layout->addWidget(lblIdleLockMinutes_, 1, 0);
    layout->addWidget(spnIdleLockMinutes_, 1, 1);
    layout->addWidget(chkLockWithSession_, 2, 0, 1, 2);
    layout->addWidget(lblAutoTypeShortcut_, 3, 0);
    layout->addWidget(kseAutoTypeShortcut_, 3, 1);
    layout->addWidget(lblAutoTypeSequence_, 4, 0);
    layout->addWidget(txtAutoTypeSequence_, 4, 1);
    layout->addLayout(buttons, 5, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(spnClipboardSeconds_, spnIdleLockMinutes_);
    setTabOrder(spnIdleLockMinutes_, chkLockWithSession_);
    setTabOrder(chkLockWithSession_, kseAutoTypeShortcut_);
    setTabOrder(kseAutoTypeShortcut_, txtAutoTypeSequence_);
    setTabOrder(txtAutoTypeSequence_, cmdOK_);
    setTabOrder(cmdOK_, cmdCancel_);
    spnClipboardSeconds_->setFocus();

    fillIn(records::readOptions(session_.profile()));

    connect(cmdOK_, &QPushButton::clicked, this, &OptionsDialog::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &OptionsDialog::cmdCancel_Click);
}

void OptionsDialog::fillIn(const records::Options& options) {
    spnClipboardSeconds_->setValue(options.clipboardSeconds);
    spnIdleLockMinutes_->setValue(options.idleLockMinutes);
    chkLockWithSession_->setChecked(options.lockWithSession);
    kseAutoTypeShortcut_->setKeySequence(QKeySequence::fromString(
        QString::fromStdString(options.autoTypeShortcut), QKeySequence::PortableText));
    txtAutoTypeSequence_->setText(QString::fromStdString(options.autoTypeSequence));
}

records::Options OptionsDialog::chosen() const {
    return {.clipboardSeconds = spnClipboardSeconds_->value(),
            .idleLockMinutes = spnIdleLockMinutes_->value(),
            .lockWithSession = chkLockWithSession_->isChecked(),
            .autoTypeShortcut = shortcutText(kseAutoTypeShortcut_->keySequence()),
            .autoTypeSequence = sequenceText(txtAutoTypeSequence_->text())};
}

void OptionsDialog::cmdOK_Click() {
    const auto sequence = autotype::parseSequence(sequenceText(txtAutoTypeSequence_->text()));
    if (const auto* error = std::get_if<autotype::SequenceError>(&sequence)) {
        messages_.tell(this, {.title = windowTitle(),
                              .text = QStringLiteral("The auto-type sequence holds %1, which is "
                                                     "not a placeholder.")
                                          .arg(QString::fromStdString(error->placeholder)),
                              .icon = QMessageBox::Warning});
        txtAutoTypeSequence_->setFocus();
        return;
    }
    if (!session_.save(records::writeOptions(chosen()))) {
        messages_.tell(this, forms::saveFailure());
        return;
    }
    done(Accepted);
}

void OptionsDialog::cmdCancel_Click() {
    done(Rejected);
}

void OptionsDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is Cancel here; a close request from the window manager is still ignored.
    if (event->matches(QKeySequence::Cancel)) {
        cmdCancel_Click();
        return;
    }
    forms::FixedDialog::keyPressEvent(event);
}

} // namespace tessarind::optionsdialog
