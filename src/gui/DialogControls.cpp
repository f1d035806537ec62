// SPDX-License-Identifier: MIT
#include "gui/DialogControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <vector>

#include "gui/DialogTemplates.h"
#include "gui/DialogTexts.h"
#include "gui/DialogUnits.h"
#include "gui/ElidingComboBox.h"

namespace {

constexpr int kDroppedItems = 10;

QWidget* CreateControl(ControlKind kind, const QString& strText, QWidget* pParent) {
    switch (kind) {
        case ControlKind::Label:
        case ControlKind::WrappedLabel: {
            auto* pLabel = new QLabel(strText, pParent);
            pLabel->setTextFormat(Qt::PlainText);
            pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            pLabel->setWordWrap(kind == ControlKind::WrappedLabel);
            return pLabel;
        }
        case ControlKind::RadioButton:
            return new QRadioButton(strText, pParent);
        case ControlKind::DropDownList:
        case ControlKind::EditCombo: {
            QComboBox* pCombo = kind == ControlKind::DropDownList ? new CElidingComboBox(pParent)
                                                                  : new QComboBox(pParent);
            // A list of a hundred ports drops as a scrolled list of a few entries, not as a
            // menu as tall as the screen.
            pCombo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
            pCombo->setMaxVisibleItems(kDroppedItems);
            if (kind == ControlKind::EditCombo) {
                // Entries are placed by the page alone: no inserting on Enter, no completion.
                pCombo->setEditable(true);
                pCombo->setInsertPolicy(QComboBox::NoInsert);
                pCombo->setDuplicatesEnabled(true);
                pCombo->setCompleter(nullptr);
            }
            return pCombo;
        }
        case ControlKind::PushButton: {
            auto* pButton = new QPushButton(strText, pParent);
            // Enter belongs to the wizard's Next button.
            pButton->setAutoDefault(false);
            return pButton;
        }
        case ControlKind::CheckBox:
            return new QCheckBox(strText, pParent);
        case ControlKind::ProgressBar: {
            auto* pBar = new QProgressBar(pParent);
            pBar->setRange(0, 100);
            pBar->setValue(0);
            pBar->setTextVisible(false);
            return pBar;
        }
        case ControlKind::ListBox:
            return new QListWidget(pParent);
        case ControlKind::Icon: {
            auto* pIcon = new QLabel(pParent);
            pIcon->setAlignment(Qt::AlignCenter);
            return pIcon;
        }
    }
    return nullptr;
}

// Combo boxes keep their closed height (the template's height includes the dropped list).
// Captions are drawn in whatever font the desktop uses, which may be wider than the template's:
// a label or button grows to its caption's width as far as nRightEdge (see RightEdge), and a
// label that still does not fit there wraps onto the lines below. A label whose text never changes
// (bFixedText) covers no more than its text.
QRect FitControl(QWidget* pControl, ControlKind kind, QRect rect, int nRightEdge, bool bFixedText) {
    switch (kind) {
        case ControlKind::DropDownList:
        case ControlKind::EditCombo:
            rect.setHeight(pControl->sizeHint().height());
            break;
        case ControlKind::Label:
        case ControlKind::WrappedLabel:
        case ControlKind::RadioButton:
        case ControlKind::CheckBox: {
            const QSize hint = pControl->sizeHint();
            const int nRoom = qMax(rect.width(), nRightEdge - rect.x());
            auto* pLabel = qobject_cast<QLabel*>(pControl);
            if (pLabel != nullptr && pLabel->wordWrap()) {
                rect.setHeight(qMax(rect.height(), pLabel->heightForWidth(rect.width())));
                break;
            }
            const int nFit = qMin(hint.width(), nRoom);
            rect.setWidth(pLabel != nullptr && bFixedText ? nFit : qMax(rect.width(), nFit));
            rect.setHeight(qMax(rect.height(), hint.height()));
            if (pLabel != nullptr && hint.width() > nRoom) {
                pLabel->setWordWrap(true);
                rect.setHeight(qMax(rect.height(), pLabel->heightForWidth(rect.width())));
            }
            break;
        }
        default:
            break;
    }
    return rect;
}

bool SharesRows(const QRect& a, const QRect& b) {
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// How far a control may grow to the right: the dialog's right edge, less the room that the
// widest control to its right on the same rows needs (it moves aside for a grown caption).
int RightEdge(const std::vector<QRect>& places, std::size_t nIndex, int nDialogWidth, int nGap) {
    const QRect& rect = places[nIndex];
    int nNeeded = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i != nIndex && SharesRows(places[i], rect) && places[i].x() > rect.x()) {
            nNeeded = qMax(nNeeded, places[i].width() + nGap);
        }
    }
    return nDialogWidth - nNeeded;
}

}  // namespace

QFont DialogFont(Language language) {
    QFont font = QApplication::font();
    if (language == Language::Japanese) {
        QStringList families{QStringLiteral("Noto Sans CJK JP")};
        families.append(font.families());
        font.setFamilies(families);
    }
    return font;
}

void CDialogControls::AlignColumns(const DialogTemplate& dialog, const std::vector<QRect>& places,
                                   std::vector<QRect>& placed) {
    // Controls that the template starts at one x stay in one column when a long caption moved
    // some of them right: the whole column moves as far as the farthest.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        int nLeft = placed[i].left();
        for (std::size_t j = 0; j < placed.size(); ++j) {
            if (places[j].left() == places[i].left()) {
                nLeft = qMax(nLeft, placed[j].left());
            }
        }
        if (nLeft != placed[i].left()) {
            const int nRight =
                qMin(placed[i].right() + nLeft - placed[i].left(), m_size.width() - 1);
            placed[i].moveLeft(nLeft);
            placed[i].setRight(qMax(nRight, nLeft));
            Control(dialog.items[i].nId)->setGeometry(placed[i]);
        }
    }
}

void CDialogControls::Build(QWidget* pParent, int nDialogId, Language language) {
    const DialogTemplate dialog = LoadDialogTemplate(nDialogId, language);
    const DialogUnits units(pParent->font());
    m_size = units.ToPixels(dialog.cx, dialog.cy);
    std::vector<QRect> places;
    for (const TemplateItem& item : dialog.items) {
        places.push_back(units.ToPixels(item.rect));
    }
    const int nGap = units.ToPixels(2, 0).width();

    // A control that grew moves what it would now cover: the controls to its right on its rows
    // and everything below it, so that the gaps the template left between them stay; the dialog
    // grows by what its lowest control moved.
    std::vector<QRect> placed;
    int nTemplateBottom = 0;
    int nBottom = 0;
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const TemplateItem& item = dialog.items[i];
        QWidget* pControl =
            CreateControl(item.kind, DialogText(nDialogId, item.nId, language), pParent);
        pControl->setObjectName(QStringLiteral("control%1").arg(item.nId));
        QRect rect = FitControl(pControl, item.kind, places[i],
                                RightEdge(places, i, m_size.width(), nGap), item.nId < 0);
        // A combo box's template height is its dropped list; what it covers is its closed box.
        QRect& place = places[i];
        if (item.kind == ControlKind::DropDownList || item.kind == ControlKind::EditCombo) {
            place.setHeight(rect.height());
        }
        // A grown control on the same rows moves this one right, keeping the template's gap.
        int nLeft = rect.left();
        for (std::size_t j = 0; j < i; ++j) {
            if (SharesRows(places[j], place) && places[j].x() < place.x()) {
                nLeft =
                    qMax(nLeft, placed[j].right() + qMax(nGap, place.left() - places[j].right()));
            }
        }
        rect.moveLeft(nLeft);
        rect.setRight(qMin(rect.right(), m_size.width() - 1));
        int nTop = rect.top();
        for (std::size_t j = 0; j < i; ++j) {
            const bool bBelow = places[j].bottom() < place.top();
            const bool bSharesColumns =
                placed[j].left() <= rect.right() && rect.left() <= placed[j].right();
            if (bBelow && bSharesColumns) {
                nTop = qMax(nTop, placed[j].bottom() + place.top() - places[j].bottom());
            }
        }
        rect.moveTop(nTop);
        pControl->setGeometry(rect);
        placed.push_back(rect);
        nTemplateBottom = qMax(nTemplateBottom, place.bottom());
        nBottom = qMax(nBottom, rect.bottom());
        m_controls[item.nId] = pControl;
    }
    AlignColumns(dialog, places, placed);
    NameUncaptionedControls(dialog);
    m_size.rheight() += qMax(0, nBottom - nTemplateBottom);
    pParent->setMinimumSize(m_size);
}

void CDialogControls::NameUncaptionedControls(const DialogTemplate& dialog) {
    // Lists, bars and boxes have no caption of their own: the fixed label before one in the
    // template (on its row or just above it) names it for screen readers, and is its buddy when
    // it takes the focus.
    QLabel* pLabel = nullptr;
    for (const TemplateItem& item : dialog.items) {
        QWidget* pControl = Control(item.nId);
        if (item.nId < 0) {
            pLabel = qobject_cast<QLabel*>(pControl);
            continue;
        }
        const bool bUncaptioned =
            item.kind == ControlKind::DropDownList || item.kind == ControlKind::EditCombo ||
            item.kind == ControlKind::ProgressBar || item.kind == ControlKind::ListBox;
        if (!bUncaptioned || pLabel == nullptr) {
            continue;
        }
        pControl->setAccessibleName(pLabel->text());
        if (pControl->focusPolicy() != Qt::NoFocus) {
            pLabel->setBuddy(pControl);
        }
        auto* pCombo = qobject_cast<QComboBox*>(pControl);
        if (pCombo != nullptr && pCombo->lineEdit() != nullptr) {
            pCombo->lineEdit()->setAccessibleName(pLabel->text());
        }
    }
}

QWidget* CDialogControls::Control(int nId) const {
    auto it = m_controls.find(nId);
    return it == m_controls.end() ? nullptr : it->second;
}
