// SPDX-License-Identifier: MIT
// Every message box of the wizard goes through here: one text, an OK button. A test installs a
// hook that records the boxes and answers them at once, so that nothing blocks.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// The caption of the program's message boxes: the program file's name without its extension.
inline constexpr const char* kApplicationCaption = "pellorin";

using MessageBoxHook = std::function<void(const QString& strCaption, const QString& strText)>;

// Shows the text with an OK button and returns when it was answered.
void ShowMessageBox(QWidget* pParent, const QString& strText, const QString& strCaption);
// The same with the application's caption.
void ShowMessageBox(QWidget* pParent, const QString& strText);

// Shows fixed text (a table laid out with tabs) in a fixed-pitch font, its tabs expanded to
// stops every eight columns and its lines never wrapped, so that its columns line up.
void ShowFixedTextBox(QWidget* pParent, const QString& strText, const QString& strCaption);
// strText with each tab replaced by the spaces up to the next stop of every nStop columns.
QString ExpandTabs(const QString& strText, int nStop = 8);

// Replaces the boxes by the hook while it is set; an empty hook brings the boxes back.
void SetMessageBoxHook(MessageBoxHook fnHook);
