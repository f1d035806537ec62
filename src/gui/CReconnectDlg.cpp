// SPDX-License-Identifier: MIT
#include "gui/CReconnectDlg.h"

#include "gui/DialogTexts.h"
#include "gui/ResourceIds.h"

// Runs a timed wait that needs no caller action: the first show starts the timer, and each tick
// advances the position behind the bar until the dialog accepts itself. The position starts at 1,
// so the bar is full after 19 ticks and the 20th takes it to 21 and closes.
CReconnectDlg::CReconnectDlg(QWidget* pParent, int nTickMs)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("reconnectDialog"));
    setWindowTitle(DialogText(IDD_RECONNECT, 0));
    setFont(DialogFont(CurrentLanguage()));
    m_controls.Build(this, IDD_RECONNECT, CurrentLanguage());
    setFixedSize(m_controls.Size());
    m_progress = m_controls.Get<QProgressBar>(IDC_RECONNECT_PROGRESS);
    m_progress->setRange(0, kTicks);
    m_progress->setValue(m_nPos);
    m_timer.setInterval(nTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CReconnectDlg::OnTimer);
}

void CReconnectDlg::showEvent(QShowEvent* pEvent) {
    QDialog::showEvent(pEvent);
    // A repeated show must not restart a running countdown, nor one that has already run out.
    if (!m_timer.isActive() && m_nPos <= kTicks) {
        m_timer.start();
    }
}

void CReconnectDlg::OnTimer() {
    ++m_nPos;
    m_progress->setValue(qMin(m_nPos, kTicks));
    if (m_nPos > kTicks) {
        m_timer.stop();
        accept();
    }
}
