// SPDX-License-Identifier: MIT
// The wizard sheet: holds the pages (only the download page in a command-line run), shows the
// logo in its header, follows device arrival and removal, and ends with Finish, Cancel or the
// command-line job's own end.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWizard>
#include <memory>
#include <string>

#include "core/app/LoaderSettings.h"
#include "gui/CReconnectDlg.h"
#include "gui/DeviceMonitor.h"

class CConnectModePage;
class CSerialSettingsPage;
class CVComSettingsPage;
class CReaderInfoPage;
class CFileSelectPage;
class CFileDownloadPage;
class CWizardPage;
class ISettingsStore;

// Results of the sheet's modal run.
inline constexpr int ID_WIZFINISH = 12325;
inline constexpr int IDCANCEL = 2;

// What the sheet needs besides the settings; tests hand in their own.
class IDeviceDirectory;

struct WizardServices {
    // Where the file selection page keeps its history; none: no history.
    ISettingsStore* pStore = nullptr;
    // Device arrival and removal; none: the hidraw monitor of libudev.
    IDeviceMonitor* pDeviceMonitor = nullptr;
    int nReconnectTickMs = CReconnectDlg::kTickMs;
    // The reader's USB IDs, which the hidraw monitor watches for.
    UsbIds usbIds{kReaderVendorId, kReaderProductId};
    // The HID devices, for ending reboot waits when the reader is back (FastReconnect=1).
    IHidBackend* pHidBackend = nullptr;
    // The reader named with --device (node or USB port path); empty: the first one found.
    std::string strNamedDevice;
    // Where the named reader is looked up; none: udev.
    IDeviceDirectory* pDirectory = nullptr;
};

class CLoaderWizard final : public QWizard {
    Q_OBJECT

public:
    CLoaderWizard(LoaderSettings* pSettings, const QPixmap& logo, QWidget* pParent,
                  const WizardServices& services);
    ~CLoaderWizard() override;

    // Registers for device notifications, runs the sheet modally and answers ID_WIZFINISH
    // after Finish, IDCANCEL after Cancel and 0 when a command-line run ended it.
    int RunModal();

    // Registration for device notifications; string 75 when it cannot be had.
    void OnInitDialog();
    bool RegisterForDeviceNotifications();
    // strNode: the device node of the event; empty counts for any device.
    void OnDeviceChange(int nEvent, const std::string& strNode = {});

    CWizardPage* Page(int nId) const;
    CFileDownloadPage* DownloadPage() const { return m_pageFileDownload; }

    // QWizard.
    void reject() override;
    void done(int nResult) override;
    void cleanupPage(int nId) override;

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void ReserveLogoRoom();
    void UpdateBanner();
    // QWizard's header, which paints the banner; null when it cannot be found.
    QWidget* HeaderWidget() const;
    void AddPage(CWizardPage* pPage);
    void OnCurrentIdChanged(int nId);
    void FocusFirstControl(CWizardPage& page);
    void OnWizardButtonsChanged(CWizardPage* pPage, int nFlags);
    void OnDownloadFinished();
    void RunReconnectWait();

    LoaderSettings* m_pSettings;
    QPixmap m_logo;
    QLabel* m_pLogoLabel = nullptr;
    QSize m_bannerSize;
    QPixmap m_logoRoom;
    CConnectModePage* m_pageConnectMode = nullptr;
    CSerialSettingsPage* m_pageSerialSettings = nullptr;
    CVComSettingsPage* m_pageVComSettings = nullptr;
    CReaderInfoPage* m_pageReaderInfo = nullptr;
    CFileSelectPage* m_pageFileSelect = nullptr;
    CFileDownloadPage* m_pageFileDownload = nullptr;

    WizardServices m_services;
    std::unique_ptr<IDeviceMonitor> m_pOwnMonitor;
    IDeviceMonitor* m_pMonitor = nullptr;
    int m_nEndResult = IDCANCEL;
    bool m_bClosing = false;
    bool m_bCancelPending = false;
    bool m_bReconnectWaitRunning = false;
};
