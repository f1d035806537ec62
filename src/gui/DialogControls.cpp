// SPDX-License-Identifier: MIT
#include "gui/DialogControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "gui/DialogTemplates.h"
#include "gui/DialogTexts.h"
#include "gui/DialogUnits.h"

namespace {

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
            auto* pCombo = new QComboBox(pParent);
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
// a label or button grows to its caption's width as far as the dialog's right edge, and a
// label that still does not fit there wraps onto the lines below.
QRect FitControl(QWidget* pControl, ControlKind kind, QRect rect, const QSize& dialog) {
    switch (kind) {
        case ControlKind::DropDownList:
        case ControlKind::EditCombo:
            rect.setHeight(pControl->sizeHint().height());
            break;
        case ControlKind::Label:
        case ControlKind::RadioButton:
        case ControlKind::CheckBox: {
            const QSize hint = pControl->sizeHint();
            const int nRoom = dialog.width() - rect.x();
            rect.setWidth(qMax(rect.width(), qMin(hint.width(), nRoom)));
            rect.setHeight(qMax(rect.height(), hint.height()));
            auto* pLabel = qobject_cast<QLabel*>(pControl);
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

void CDialogControls::Build(QWidget* pParent, int nDialogId, Language language) {
    const DialogTemplate dialog = LoadDialogTemplate(nDialogId, language);
    const DialogUnits units(pParent->font());
    m_size = units.ToPixels(dialog.cx, dialog.cy);
    for (const TemplateItem& item : dialog.items) {
        QWidget* pControl =
            CreateControl(item.kind, DialogText(nDialogId, item.nId, language), pParent);
        pControl->setObjectName(QStringLiteral("control%1").arg(item.nId));
        pControl->setGeometry(FitControl(pControl, item.kind, units.ToPixels(item.rect), m_size));
        m_controls[item.nId] = pControl;
    }
    pParent->setMinimumSize(m_size);
}

QWidget* CDialogControls::Control(int nId) const {
    auto it = m_controls.find(nId);
    return it == m_controls.end() ? nullptr : it->second;
}
