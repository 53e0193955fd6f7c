/*
 * Creates a form's controls at fixed places, converting twips to pixels at this one point. The
 * labels and buttons go through placed(), which makes the widget a child of the form, so the form
 * deletes it.
 */
#pragma once

#include "forms/Twips.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace tessarind::forms {

constexpr int twips(int value) {
    return twipsToPixels(value);
}

constexpr QSize twipsSize(int width, int height) {
    return {twips(width), twips(height)};
}

// Position and size are converted separately, so two controls of equal width in twips are equally
// wide in pixels wherever they stand.
constexpr QRect twipsRect(int left, int top, int width, int height) {
    return {twips(left), twips(top), twips(width), twips(height)};
}

// Controls of a form laid out by fixed places in twips, each with its objectName.

template <typename Widget> Widget* placed(QWidget* form, const char* name, QRect geometry) {
    // Widget needs a constructor that takes just the parent.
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
    // An "&" in the caption marks the button's keyboard shortcut.
    button->setText(caption);
    return button;
}

} // namespace tessarind::forms
