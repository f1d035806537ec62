// SPDX-License-Identifier: MIT
#include "gui/DialogUnits.h"

#include <QFontMetricsF>

DialogUnits::DialogUnits(const QFont& font) {
    // The average width is taken over the 52 Latin letters, as dialog managers do. It is kept
    // unrounded: templates are laid out tightly, and a width rounded down would cut captions.
    const QFontMetricsF metrics(font);
    const QString strLetters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_dCharWidth = qMax(1.0, metrics.horizontalAdvance(strLetters) / strLetters.size());
    m_dCharHeight = qMax(1.0, metrics.height());
}

int DialogUnits::X(int nUnits) const {
    return qRound(nUnits * m_dCharWidth / 4);
}

int DialogUnits::Y(int nUnits) const {
    return qRound(nUnits * m_dCharHeight / 8);
}

QRect DialogUnits::ToPixels(const DialogRect& rect) const {
    return QRect(X(rect.x), Y(rect.y), X(rect.cx), Y(rect.cy));
}

QSize DialogUnits::ToPixels(int cx, int cy) const {
    return QSize(X(cx), Y(cy));
}
