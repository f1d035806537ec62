// SPDX-License-Identifier: MIT
#include "gui/DialogUnits.h"

#include <QFontMetricsF>

namespace {

// Rounds value * numerator / denominator to the nearest integer, halves away from zero.
int ScaleRounded(int nValue, int nNumerator, int nDenominator) {
    const long long nProduct = static_cast<long long>(nValue) * nNumerator;
    const long long nHalf = nDenominator / 2;
    return static_cast<int>(nProduct >= 0 ? (nProduct + nHalf) / nDenominator
                                          : (nProduct - nHalf) / nDenominator);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    // The average width is taken over the 52 Latin letters, as dialog managers do, which keeps
    // it stable for fonts whose own average-width field is unreliable.
    const QFontMetricsF metrics(font);
    const QString strLetters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_nBaseX = qMax(1, qRound(metrics.horizontalAdvance(strLetters) / strLetters.size()));
    m_nBaseY = qMax(1, qCeil(metrics.height()));
}

QRect DialogUnits::ToPixels(const DialogRect& rect) const {
    return QRect(ScaleRounded(rect.x, m_nBaseX, 4), ScaleRounded(rect.y, m_nBaseY, 8),
                 ScaleRounded(rect.cx, m_nBaseX, 4), ScaleRounded(rect.cy, m_nBaseY, 8));
}

QSize DialogUnits::ToPixels(int cx, int cy) const {
    return QSize(ScaleRounded(cx, m_nBaseX, 4), ScaleRounded(cy, m_nBaseY, 8));
}
