// SPDX-License-Identifier: MIT
#include "gui/DesktopSignals.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>
#include <QWidget>

#include "gui/StatusText.h"

namespace {

// Turns progress and end reports into one-way session bus messages. Both senders check for a bus
// first and drop the message without one, so callers get no error. The last percentage sent is the
// only state: ShowProgress compares against it and ShowEnd clears it for the next run.
constexpr int kProductName = 58;
constexpr int kNotificationTimeoutMs = -1;  // the desktop's default
constexpr const char* kDesktopEntry = "pellorin";

// Only a bus that is already there: without an address libdbus would try to start one.
bool HaveSessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString strRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The fallback is the per-user socket, for example /run/user/1000/bus. The empty check matters
    // because the path would otherwise become /bus in the root directory.
    return !strRuntime.isEmpty() && QFileInfo::exists(strRuntime + QStringLiteral("/bus"));
}

void SendLauncherEntry(const QVariantMap& properties) {
    if (!HaveSessionBus()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/vantrel/pellorin"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    signal << QStringLiteral("application://%1.desktop").arg(QLatin1String(kDesktopEntry))
           << properties;
    QDBusConnection::sessionBus().send(signal);
}

void SendNotification(const QString& strText, bool bSuccess) {
    if (!HaveSessionBus()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(kDesktopEntry));
    // The notification standard wants urgency as a single byte, hence the explicit uchar: 1 is
    // normal, 2 is critical.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(bSuccess ? 1 : 2));
    // Notify takes its arguments by position and type: application name, id to replace (unsigned,
    // 0 for a new notification), icon, summary, body, actions, hints, timeout.
    call << CatalogString(kProductName) << 0u << QLatin1String(kDesktopEntry)
         << CatalogString(kProductName) << strText << QStringList() << hints
         << kNotificationTimeoutMs;
    // No answer is awaited: the download page must not block on the desktop.
    QDBusConnection::sessionBus().send(call);
}

}  // namespace

void CDesktopSignals::ShowProgress(int nPercent) {
    if (nPercent == m_nLastPercent) {
        return;
    }
    m_nLastPercent = nPercent;
    // The launcher expects a fraction, so 42 percent goes out as 0.42.
    SendLauncherEntry({{QStringLiteral("progress"), nPercent / 100.0},
                       {QStringLiteral("progress-visible"), true}});
}

void CDesktopSignals::ShowEnd(QWidget* pWindow, const QString& strText, bool bSuccess) {
    // No real percentage equals -1, so the next run's first value is sent even if it repeats this
    // run's last.
    m_nLastPercent = -1;
    SendLauncherEntry({{QStringLiteral("progress-visible"), false}});
    // Checked only after the progress is hidden, so that happens even with no window or an active
    // one.
    if (pWindow == nullptr || pWindow->isActiveWindow()) {
        return;
    }
    QApplication::alert(pWindow);
    SendNotification(strText, bSuccess);
}
