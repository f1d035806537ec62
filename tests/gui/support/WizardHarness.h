// SPDX-License-Identifier: MIT
// The wizard against the simulated reader, for the GUI tests and the screenshot tool: the
// reader on the simulated HID bus and, for the serial modes, behind a pseudo-terminal, all on
// one virtual clock; a private settings file; device events posted through the event loop as
// the udev monitor delivers them; message boxes recorded instead of shown.
#pragma once

#include <QApplication>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWizard>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/app/LoaderSettings.h"
#include "core/base/Clock.h"
#include "core/transport/simhid/SimHidBus.h"
#include "gui/CLoaderWizard.h"
#include "gui/DeviceMonitor.h"
#include "gui/MessageBox.h"
#include "settings/CQSettingsStore.h"
#include "sim/lib/SimHidAdapter.h"
#include "sim/lib/SimPtyServer.h"
#include "sim/lib/SimReader.h"
#include "unit/engine/EngineTestSupport.h"

// Readable Qt strings in test failures.
inline void PrintTo(const QString& strText, std::ostream* pStream) {
    *pStream << '"' << strText.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* pStream) {
    *pStream << "[\"" << list.join(QStringLiteral("\", \"")).toStdString() << "\"]";
}

namespace guitest {

// Device events the test posts; they reach the sheet at the next turn of the event loop.
class CPostedDeviceMonitor final : public IDeviceMonitor {
public:
    bool Start(EventHandler fnHandler) override;
    void Stop() override { m_fnHandler = nullptr; }
    void Post(int nEvent, std::string strNode = {});
    // Events that reached the sheet's handler.
    int Delivered() const { return m_nDelivered; }

    // Start fails (no monitoring to be had).
    bool m_bUnavailable = false;

private:
    EventHandler m_fnHandler;
    int m_nDelivered = 0;
};

struct MessageRecord {
    QString strCaption;
    QString strText;
};

// Records every message box while it lives; the boxes answer OK at once.
class CMessageRecorder {
public:
    CMessageRecorder();
    ~CMessageRecorder();
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    const std::vector<MessageRecord>& Records() const { return m_records; }
    QStringList Texts() const;
    void Clear() { m_records.clear(); }

private:
    std::vector<MessageRecord> m_records;
};

// Counts the top-level dialogs of one object name that were shown (the reconnect wait).
class CShownCounter final : public QObject {
public:
    explicit CShownCounter(QString strObjectName);
    ~CShownCounter() override;
    int Count() const { return m_nCount; }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    QString m_strObjectName;
    int m_nCount = 0;
};

// Runs the event loop until fnDone answers true or nTimeoutMs of real time passed.
bool ProcessUntil(const std::function<bool()>& fnDone, int nTimeoutMs = 30000);

// Runs fnScript once a wizard sheet is the active modal window (for runs through the
// application object, whose sheet runs modally).
void WhenWizardShown(std::function<void(CLoaderWizard&)> fnScript);

// One wizard session: the reader, the settings record, the store and the sheet.
class CWizardHarness {
public:
    static constexpr int kVComPort = 3;
    static constexpr int kSerialPort = 2;

    CWizardHarness();
    ~CWizardHarness();

    // Serves the reader on a pseudo-terminal as well and maps COM kSerialPort and kVComPort
    // to it in the settings store.
    void ServeOnPty();
    // The sheet on the settings, shown (not modal); device registration done.
    CLoaderWizard& OpenSheet();
    void CloseSheet();
    // Works on a sheet someone else runs (the application object's modal one).
    void Attach(CLoaderWizard& sheet) { m_pActive = &sheet; }

    CLoaderWizard& Sheet() { return *m_pActive; }
    // What the sheet needs from the harness.
    WizardServices Services();
    template <class T>
    T* Page(int nId) {
        return qobject_cast<T*>(m_pActive->page(nId));
    }
    int CurrentId() const { return m_pActive->currentId(); }

    // Presses a wizard button when it is enabled; false when it was not.
    bool Press(QWizard::WizardButton which);
    bool Next() { return Press(QWizard::NextButton); }
    bool Back() { return Press(QWizard::BackButton); }
    bool ButtonEnabled(QWizard::WizardButton which) const;
    // The header subtitle of the current page.
    QString Subtitle() const;

    // Clicks a connection mode on page 201 and presses Next.
    bool ChooseMode(int nMode);
    // From page 201 over USB to the file selection page.
    void WalkToFileSelect();
    // Serves the reader on a pseudo-terminal and goes from page 201 over RS-232 (COM
    // kSerialPort) to the reader configuration page.
    void WalkToReaderInfoOverSerial();
    // Types a path into the file selection page.
    void TypePath(const std::string& strPath);
    // Waits until the download page's job has finished.
    bool WaitForDownload();
    // Runs fnCheck once from inside the download job's event pump, while the job runs and (when
    // nPhase is not 0) once it reports that phase.
    void DuringDownload(std::function<void()> fnCheck, int nPhase = 0);

    // A file in the test's folder.
    std::string MakeFile(const std::string& strName, std::size_t nSize = 1000);

    VirtualClock clock;
    CSimReader reader{clock, ReaderDefaults()};
    CSimHidBus bus{clock};
    CSimHidAdapter adapter{reader};
    enginetest::TempFolder files;
    enginetest::TempFolder config;
    std::unique_ptr<CQSettingsStore> pStore;
    std::unique_ptr<LoaderSettings> pSettings;
    CPostedDeviceMonitor monitor;
    CMessageRecorder messages;
    std::unique_ptr<CSimPtyServer> pServer;

private:
    static SimReaderConfig ReaderDefaults();

    std::unique_ptr<CLoaderWizard> m_pSheet;
    CLoaderWizard* m_pActive = nullptr;
    std::unique_ptr<QTimer> m_pDuringTimer;
};

}  // namespace guitest
