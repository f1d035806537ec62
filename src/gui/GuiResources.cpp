// SPDX-License-Identifier: MIT
#include "gui/GuiResources.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QtGlobal>

namespace {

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
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal dScale) override {
        return RenderSvg(m_strPath, size, dScale);
    }
    QIconEngine* clone() const override { return new CSvgIconEngine(m_strPath); }
    QString key() const override { return QStringLiteral("pellorin-svg"); }

private:
    QString m_strPath;
};

}  // namespace

void EnsureGuiResources() {
    static const bool bRegistered = [] {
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
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    painter.end();
    pixmap.setDevicePixelRatio(dRatio);
    return pixmap;
}

QIcon SvgIcon(const QString& strPath) {
    EnsureGuiResources();
    return QIcon(new CSvgIconEngine(strPath));
}
