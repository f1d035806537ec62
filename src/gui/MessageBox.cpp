// SPDX-License-Identifier: MIT
#include "gui/MessageBox.h"

#include <QMessageBox>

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

void ShowMessageBox(QWidget* pParent, const QString& strText) {
    ShowMessageBox(pParent, strText, QString::fromUtf8(kApplicationCaption));
}

void SetMessageBoxHook(MessageBoxHook fnHook) {
    Hook() = std::move(fnHook);
}
