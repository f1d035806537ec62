// SPDX-License-Identifier: MIT
#include "gui/GuiResources.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QtGlobal>

namespace {

// Draws SVG files at the exact pixel size asked for, either once into a pixmap or through an icon
// engine that keeps only the path and reads the drawing again for each request. RenderSvg and
// SvgIcon register the resources before they use a path, so an engine made by SvgIcon can open its
// file later in paint.
class CSvgIconEngine final : public QIconEngine {
public:
    explicit CSvgIconEngine(QString strPath) : m_strPath(std::move(strPath)) {}

    void paint(QPainter* pPainter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QSvgRenderer renderer(m_strPath);
        renderer.render(pPainter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // QIcon asks for the size in device pixels, with the ratio they are for.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal dScale) override {
        // The size is in device pixels already, so the ratio here is 1.0; passing dScale would
        // enlarge twice, 64 to 128 at ratio 2.
        QPixmap pixmap = RenderSvg(m_strPath, size, 1.0);
        pixmap.setDevicePixelRatio(qMax(dScale, 1.0));
        return pixmap;
    }
    // The sizes a window manager is offered for the window icon.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64), QSize(128, 128)};
    }
    QIconEngine* clone() const override { return new CSvgIconEngine(m_strPath); }
    QString key() const override { return QStringLiteral("pellorin-svg"); }

private:
    QString m_strPath;
};

}  // namespace

void EnsureGuiResources() {
    static const bool bRegistered = [] {
        // The macro declares a function, so it must stay outside any namespace.
        Q_INIT_RESOURCE(Resources);
        return true;
    }();
    (void)bRegistered;
}

QPixmap RenderSvg(const QString& strPath, QSize size, qreal dDevicePixelRatio) {
    EnsureGuiResources();
    QSvgRenderer renderer(strPath);
    if (!renderer.isValid()) {
        return {};
    }
    if (size.isEmpty()) {
        size = renderer.defaultSize();
    }
    const qreal dRatio = qMax(dDevicePixelRatio, 1.0);
    QPixmap pixmap(size * dRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The ratio is set only after drawing, so the target is the full pixel size: 24 units at ratio
    // 1.5 fill 36 pixels.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    painter.end();
    pixmap.setDevicePixelRatio(dRatio);
    return pixmap;
}

QIcon SvgIcon(const QString& strPath) {
    EnsureGuiResources();
    return QIcon(new CSvgIconEngine(strPath));
}
