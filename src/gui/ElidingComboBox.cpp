// SPDX-License-Identifier: MIT
#include "gui/ElidingComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

CElidingComboBox::CElidingComboBox(QWidget* pParent) : QComboBox(pParent) {
    connect(this, &QComboBox::currentTextChanged, this, &CElidingComboBox::UpdateToolTip);
    connect(model(), &QAbstractItemModel::dataChanged, this, &CElidingComboBox::UpdateToolTip);
}

QString CElidingComboBox::ClosedText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, field.width());
}

void CElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ClosedText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CElidingComboBox::resizeEvent(QResizeEvent* pEvent) {
    QComboBox::resizeEvent(pEvent);
    UpdateToolTip();
}

void CElidingComboBox::UpdateToolTip() {
    const QString strText = currentText();
    setToolTip(ClosedText() != strText ? strText : QString());
}
