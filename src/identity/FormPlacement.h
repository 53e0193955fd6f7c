/*
 * Makes a form's controls as children of the widget they lie on, which then owns them, each at a
 * rectangle in pixels counted from that widget's corner. placedLabel() and placedButton() add the
 * caption to what placed() makes.
 */
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

namespace tessarind::identity {

// Controls of a form laid out by fixed places (see Twips.h), each with its objectName.

template <typename Widget> Widget* placed(QWidget* form, const char* name, QRect geometry) {
    // Widget needs a constructor that takes the parent alone.
    auto* widget = new Widget(form);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

inline QLabel* placedLabel(QWidget* form, const char* name, const QString& caption,
                           QRect geometry) {
    auto* label = placed<QLabel>(form, name, geometry);
    label->setText(caption);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

inline QPushButton* placedButton(QWidget* form, const char* name, const QString& caption,
                                 QRect geometry) {
    auto* button = placed<QPushButton>(form, name, geometry);
    button->setText(caption);
    return button;
}

} // namespace tessarind::identity
