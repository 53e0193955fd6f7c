#include "optionsdialog/OptionsDialog.h"

#include "forms/AccessibleName.h"
#include "forms/MessageService.h"
#include "records/Options.h"
#include "records/Session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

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
    cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    forms::nameAfterLabel(lblClipboardSeconds_, spnClipboardSeconds_);
    forms::nameAfterLabel(lblIdleLockMinutes_, spnIdleLockMinutes_);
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
    layout->addLayout(buttons, 3, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(spnClipboardSeconds_, spnIdleLockMinutes_);
    setTabOrder(spnIdleLockMinutes_, chkLockWithSession_);
    setTabOrder(chkLockWithSession_, cmdOK_);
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
}

records::Options OptionsDialog::chosen() const {
    return {.clipboardSeconds = spnClipboardSeconds_->value(),
            .idleLockMinutes = spnIdleLockMinutes_->value(),
            .lockWithSession = chkLockWithSession_->isChecked()};
}

void OptionsDialog::cmdOK_Click() {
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
