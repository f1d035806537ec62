// SPDX-License-Identifier: MIT
// The wait after a device arrival: a bar that fills in 20 ticks of 500 ms, about ten seconds
// for the reader to start. It ends by itself with the bar full (accepted), or sooner with Esc
// or the close box (rejected); the caller goes on in the same way.
#pragma once

#include <QDialog>
#include <QProgressBar>
#include <QTimer>

#include "gui/DialogControls.h"

class CReconnectDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTicks = 20;
    static constexpr int kTickMs = 500;

    // nTickMs: the time between ticks (tests shorten it).
    explicit CReconnectDlg(QWidget* pParent = nullptr, int nTickMs = kTickMs);

    int Position() const { return m_nPos; }

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnTimer();

    QTimer m_timer;
    int m_nPos = 1;
    CDialogControls m_controls;
    QProgressBar* m_progress;
};
