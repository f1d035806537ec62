// SPDX-License-Identifier: MIT
// The images compiled into the program (Resources.qrc). The library is static, so its
// resources are registered by a call rather than by a static object the linker may drop.
// The images are SVG drawings, rendered for the pixel ratio of the screen they are shown on, so
// that they stay sharp on a scaled desktop.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// Registers the resources once; every user of a ":/pellorin/" path calls it first.
void EnsureGuiResources();

// The drawing at strPath rendered to a pixmap of size (in device-independent pixels; the
// drawing's own size when empty) at the pixel ratio dDevicePixelRatio. Null when it cannot be
// read.
QPixmap RenderSvg(const QString& strPath, QSize size, qreal dDevicePixelRatio);

// An icon that renders the drawing afresh for every size and pixel ratio asked of it.
QIcon SvgIcon(const QString& strPath);
