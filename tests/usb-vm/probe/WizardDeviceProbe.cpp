// SPDX-License-Identifier: MIT
// The wizard against a real reader, for the guest of the USB cases: the sheet on the offscreen
// platform with the hidapi back-end and the udev device monitor, nothing simulated on this side.
// It connects over USB, prints "ready", then waits for the reader to leave the bus (the link is
// marked closed) and to come back (the reconnect wait is shown and the link is open again),
// printing one line for each step. Exit status 0 when every step happened in time.
#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <cstdio>

#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "core/base/ConnectMode.h"
#include "core/transport/hidapi/HidapiBackend.h"
#include "gui/CLoaderWizard.h"
#include "gui/CWizardOwnerWnd.h"
#include "gui/ResourceIds.h"
#include "settings/CQSettingsStore.h"
#include "support/WizardHarness.h"

namespace {

constexpr int kStepLimitMs = 30000;

int Say(const char* pText, int nResult = 0) {
    std::printf("probe: %s\n", pText);
    std::fflush(stdout);
    return nResult;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CHidapiBackend backend;
    LoaderSettings settings(backend);
    const CQSettingsStore store;
    ConnectLinkToSettings(settings.m_link, store);
    CReaderLink& link = settings.m_link;

    guitest::CMessageRecorder messages;
    guitest::CShownCounter waits(QStringLiteral("reconnectDialog"));
    WizardServices services;  // no monitor given: the sheet watches udev itself
    CLoaderWizard sheet(&settings, LoadWizardLogo(QString()), nullptr, services);
    sheet.OnInitDialog();
    sheet.show();
    QCoreApplication::processEvents();

    auto* pUsb =
        sheet.page(IDD_CONNECT_MODE)
            ->findChild<QRadioButton*>(QStringLiteral("control%1").arg(1000 + CONNECT_USB));
    pUsb->click();
    sheet.button(QWizard::NextButton)->click();
    if (!guitest::ProcessUntil([&] { return sheet.currentId() == IDD_READER_INFO; },
                               kStepLimitMs) ||
        !link.m_bOpen) {
        return Say("the wizard did not connect over USB", 1);
    }
    Say("ready");
    if (!guitest::ProcessUntil([&] { return !link.m_bOpen; }, kStepLimitMs)) {
        return Say("the removal did not mark the link closed", 1);
    }
    Say("removal seen, link closed");
    if (!guitest::ProcessUntil([&] { return waits.Count() > 0 && link.m_bOpen; }, kStepLimitMs)) {
        return Say("the arrival did not reopen the link after the reconnect wait", 1);
    }
    Say("arrival seen, reconnect wait shown, link open");
    if (!messages.Records().empty()) {
        return Say(("a message: " + messages.Texts().join(' ').toStdString()).c_str(), 1);
    }
    return 0;
}
