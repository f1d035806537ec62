// SPDX-License-Identifier: MIT
#include "gui/pages/CReaderInfoPage.h"

#include "gui/MessageBox.h"
#include "gui/ResourceIds.h"
#include "gui/StatusText.h"

namespace {

constexpr int kHeaderTitle = 1;
constexpr int kWriteTimeoutMs = 40;
constexpr int kReplyWaitMs = 100;

}  // namespace

CReaderInfoPage::CReaderInfoPage(LoaderSettings* pSettings, QWidget* pParent)
    : CWizardPage(IDD_READER_INFO, pSettings, kHeaderTitle, false, pParent),
      m_stcSerialNumber(Control<QLabel>(IDC_SERIAL_NUMBER)),
      m_stcAppVersion(Control<QLabel>(IDC_APP_VERSION)),
      m_stcBootVersion(Control<QLabel>(IDC_BOOT_VERSION)),
      m_stcRadioVersion(Control<QLabel>(IDC_RADIO_VERSION)),
      m_stcOemId(Control<QLabel>(IDC_OEM_ID)) {}

void CReaderInfoPage::OnSetActive() {
    ReaderStatus status;
    ReaderInfo info;
    // The shared record is cleared before the query, so a failed one leaves no identity from an
    // earlier visit in the settings. The labels are not cleared and keep their last texts.
    m_pSettings->m_readerInfo = ReaderInfo{};
    // The query fills a local record that is copied to the settings only on success, so a
    // half-read identity never gets there.
    if (m_pSettings->m_link.QueryReaderInfo(status, kWriteTimeoutMs, kReplyWaitMs, info)) {
        m_pSettings->m_readerInfo = info;
        ShowIdentity(info);
    } else {
        // A link that was never set up reads to the user as a reader that is not there.
        if (status.m_nCode == RS_NOT_INITIALIZED) {
            status.m_nCode = RS_NOT_CONNECTED;
        }
        ShowMessageBox(window(), StatusMessageText(status));
    }
    // This runs on both paths: after a failed query the user can still go back or on, with an
    // empty identity in the settings.
    RefreshHeaderSubtitle();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CReaderInfoPage::ShowIdentity(const ReaderInfo& info) {
    // Padded with zeros to ten digits: 12345 shows as 0000012345. The cast makes the argument
    // match %lld whatever integer type the field has.
    m_stcSerialNumber->setText(
        QString::asprintf("%010lld", static_cast<long long>(info.m_nSerialNumber)));
    // The width is a minimum: 7 shows as 0007, while a number of five digits is shown whole.
    m_stcAppVersion->setText(QString::asprintf("%04d", info.m_nAppVersion));
    m_stcBootVersion->setText(QString::asprintf("%04d", info.m_nBootVersion));
    m_stcRadioVersion->setText(QString::asprintf("%04d", info.m_nRadioVersion));
    m_stcOemId->setText(QString::asprintf("%02d", info.m_nOemId));
}
