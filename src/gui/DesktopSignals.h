// SPDX-License-Identifier: MIT
// What the desktop shows of a long download while the user is in another window: the run's
// progress on the program's launcher or task bar entry (the launcher-entry signal that docks
// and task bars read), and at its end the window's urgency hint and a desktop notification.
// All of it goes over the session bus when there is one and is silently left out otherwise.
#pragma once

#include <QString>

class QWidget;

class CDesktopSignals {
public:
    // Overall progress 0 to 100 of the running download; repeated values are not sent again.
    void ShowProgress(int nPercent);
    // The run ended: the progress goes, and when pWindow is not the active window it asks for
    // attention and the desktop shows strText as a notification.
    void ShowEnd(QWidget* pWindow, const QString& strText, bool bSuccess);

private:
    int m_nLastPercent = -1;
};
