// SPDX-License-Identifier: MIT
#include "gui/MessageBox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/ButtonTexts.h"

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook fnHook;
    return fnHook;
}

}  // namespace

void ShowMessageBox(QWidget* pParent, const QString& strText, const QString& strCaption) {
    if (Hook()) {
        Hook()(strCaption, strText);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, strCaption, strText, QMessageBox::Ok, pParent);
    box.setTextFormat(Qt::PlainText);
    SetMessageBoxButtonTexts(box, CurrentLanguage());
    box.exec();
}

void ShowFixedTextBox(QWidget* pParent, const QString& strText, const QString& strCaption) {
    const QString strExpanded = ExpandTabs(strText);
    if (Hook()) {
        Hook()(strCaption, strExpanded);
        return;
    }
    // A dialog of its own: a message box wraps long lines on a small screen.
    QDialog box(pParent);
    box.setWindowTitle(strCaption);
    auto* pLabel = new QLabel(strExpanded, &box);
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    pButtons->button(QDialogButtonBox::Ok)
        ->setText(StandardButtonText(StandardButton::Ok, CurrentLanguage()));
    QObject::connect(pButtons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* pLayout = new QVBoxLayout(&box);
    pLayout->addWidget(pLabel);
    pLayout->addWidget(pButtons);
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    box.exec();
}

QString ExpandTabs(const QString& strText, int nStop) {
    QString strResult;
    int nColumn = 0;
    for (const QChar c : strText) {
        if (c == u'\t') {
            const int nSpaces = nStop - nColumn % nStop;
            strResult += QString(nSpaces, u' ');
            nColumn += nSpaces;
        } else {
            strResult += c;
            nColumn = c == u'\n' ? 0 : nColumn + 1;
        }
    }
    return strResult;
}

void ShowMessageBox(QWidget* pParent, const QString& strText) {
    ShowMessageBox(pParent, strText, QString::fromUtf8(kApplicationCaption));
}

void SetMessageBoxHook(MessageBoxHook fnHook) {
    Hook() = std::move(fnHook);
}
