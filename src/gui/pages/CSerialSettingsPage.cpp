// SPDX-License-Identifier: MIT
#include "gui/pages/CSerialSettingsPage.h"

#include "gui/ResourceIds.h"

namespace {

constexpr int kHeaderTitle = 5;
// The list offers the bit-rate table's indices 3 (9600) to 7 (115200).
constexpr int kFirstOfferedRate = 3;
constexpr int kLastRate = 7;
// Replaces a stored index outside 0 to 7; it selects row 3 of the list (6 - 3).
constexpr int kDefaultRate = 6;

}  // namespace

CSerialSettingsPage::CSerialSettingsPage(LoaderSettings* pSettings, QWidget* pParent)
    : CPortSettingsPage(IDD_SERIAL_SETTINGS, pSettings, kHeaderTitle, false, pParent),
      m_cboSerialPort(Control<QComboBox>(IDC_SERIAL_PORT)),
      m_cboBitRate(Control<QComboBox>(IDC_BIT_RATE)) {
    // The activated signal comes only from a choice by the user, so filling the lists and
    // selecting rows in OnInitDialog does not write back to the settings.
    connect(m_cboSerialPort, &QComboBox::activated, this, [this] { OnSerialPortChange(); });
    connect(m_cboBitRate, &QComboBox::activated, this, [this] { OnBitRateChange(); });
}

void CSerialSettingsPage::OnInitDialog() {
    // The port number is passed by reference: one outside the list is corrected in the settings
    // too, not just in the box.
    FillPortList(m_cboSerialPort, CONNECT_SERIAL, m_pSettings->m_nSerialPortNum);
    for (int nIndex = kFirstOfferedRate; nIndex <= kLastRate; ++nIndex) {
        m_cboBitRate->addItem(QString::number(BitsPerSecondFromIndex(nIndex)));
    }
    // A reference, so the default also replaces a bad stored index. Index 7 selects row 4; index 2
    // is valid and kept, but selects no row.
    int& nRate = m_pSettings->m_nBitsPerSecondIndex;
    if (nRate < 0 || nRate > kLastRate) {
        nRate = kDefaultRate;
    }
    // The rates below 9600 are not offered: nothing is shown selected, yet Next uses them.
    m_cboBitRate->setCurrentIndex(nRate >= kFirstOfferedRate ? nRate - kFirstOfferedRate : -1);
}

void CSerialSettingsPage::OnSerialPortChange() {
    const int nItem = m_cboSerialPort->currentIndex();
    if (nItem >= 0) {
        // Rows count from 0 and ports from 1: row 4 is COM5.
        m_pSettings->m_nSerialPortNum = nItem + 1;
    }
}

void CSerialSettingsPage::OnBitRateChange() {
    const int nItem = m_cboBitRate->currentIndex();
    // Without a current row the stored index stays, which keeps a rate that the list does not
    // offer.
    if (nItem >= 0) {
        m_pSettings->m_nBitsPerSecondIndex = nItem + kFirstOfferedRate;
    }
}

// Port and rate come from the settings, not from the boxes, so both must be up to date before
// Next. The mode passed here only helps to word the failure message.
int CSerialSettingsPage::OnWizardNext() {
    return OpenLinkAndContinue(CONNECT_SERIAL, [this](ReaderStatus& status) {
        return m_pSettings->m_link.OpenSerial(
            status, m_pSettings->m_nSerialPortNum,
            BitsPerSecondFromIndex(m_pSettings->m_nBitsPerSecondIndex), true);
    });
}
