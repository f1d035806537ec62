// SPDX-License-Identifier: MIT
// Dialog templates give places in dialog units: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height. This turns them into
// pixels for the font a page is drawn in.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

struct DialogRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    QRect ToPixels(const DialogRect& rect) const;
    QSize ToPixels(int cx, int cy) const;

    // Pixels of four horizontal and of eight vertical units.
    double CharWidth() const { return m_dCharWidth; }
    double CharHeight() const { return m_dCharHeight; }

private:
    int X(int nUnits) const;
    int Y(int nUnits) const;

    double m_dCharWidth;
    double m_dCharHeight;
};
