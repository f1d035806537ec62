// SPDX-License-Identifier: MIT
// What the two port pages (202 RS-232, 203 virtual COM) share: the COM1 to COM100 list, each
// entry with the device it opens and a mark when that device is there now, and the activation.
#pragma once

#include <QComboBox>
#include <string>

#include "gui/pages/CWizardPage.h"

// "COM5 — /dev/ttyACM4", with " (present)" (in the language) when the device is there.
QString PortEntryText(int nPort, const std::string& strPath, bool bPresent, Language language);

class CPortSettingsPage : public CWizardPage {
    Q_OBJECT

public:
    using CWizardPage::CWizardPage;

    void OnSetActive() override;

protected:
    // Fills the list with COM1 to COM100 and their devices in connection mode nMode and selects
    // nPort, which is set to 1 first when it is outside 1 to 100.
    void FillPortList(QComboBox* pCombo, int nMode, int& nPort);

    void resizeEvent(QResizeEvent* pEvent) override;
    // Whoever resizes the box (its own size policy as its texts change, the placement of the
    // controls), it is fitted to the page again.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    // Writes each entry's device and mark anew.
    void UpdatePortEntries();
    void FitPortBox();

    QComboBox* m_pPortCombo = nullptr;
    int m_nTemplateBoxWidth = 0;
    int m_nPortMode = 0;
};
