// SPDX-License-Identifier: MIT
// The controls of one dialog template, created on a widget: each of the template's kind, placed
// from its dialog-unit rectangle with the widget's font, with its caption in the language.
#pragma once

#include <QFont>
#include <QSize>
#include <QWidget>
#include <map>
#include <vector>

#include "core/base/Catalogue.h"

// The font dialogs are drawn in for a language: the desktop's font, for Japanese with a
// Japanese face first so that the dialog units follow its taller lines.
QFont DialogFont(Language language);

class CDialogControls {
public:
    // Creates the controls of nDialogId as children of pParent and gives pParent the
    // template's size as its minimum size.
    void Build(QWidget* pParent, int nDialogId, Language language);

    // The control with this ID (labels: -1, -2, ...); null when the template has none.
    QWidget* Control(int nId) const;
    template <class T>
    T* Get(int nId) const {
        return qobject_cast<T*>(Control(nId));
    }

    // The template's size in pixels of pParent's font.
    QSize Size() const { return m_size; }

private:
    void AlignColumns(const struct DialogTemplate& dialog, const std::vector<QRect>& places,
                      std::vector<QRect>& placed);
    void NameUncaptionedControls(const struct DialogTemplate& dialog);

    std::map<int, QWidget*> m_controls;
    QSize m_size;
};
