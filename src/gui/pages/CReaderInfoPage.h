// SPDX-License-Identifier: MIT
// Page 204: asks the reader for its identity on every activation and shows its serial number,
// versions and OEM ID.
#pragma once

#include <QLabel>

#include "gui/pages/CWizardPage.h"

class CReaderInfoPage final : public CWizardPage {
    Q_OBJECT

public:
    explicit CReaderInfoPage(LoaderSettings* pSettings, QWidget* pParent = nullptr);

    void OnSetActive() override;

private:
    void ShowIdentity(const ReaderInfo& info);

    QLabel* m_stcSerialNumber;
    QLabel* m_stcAppVersion;
    QLabel* m_stcBootVersion;
    QLabel* m_stcRadioVersion;
    QLabel* m_stcOemId;
};
