// SPDX-License-Identifier: MIT
// One QApplication for all GUI tests, on the offscreen platform unless another is asked for,
// with the user's configuration and cache folders pointed away from the machine's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "core/base/Catalogue.h"

namespace {

// The offscreen platform warns about every window size hint it cannot pass on; keep the rest.
QtMessageHandler g_fnDefaultHandler = nullptr;

void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& strText) {
    if (!strText.contains(QStringLiteral("propagateSizeHints"))) {
        g_fnDefaultHandler(type, context, strText);
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_fnDefaultHandler = qInstallMessageHandler(FilterMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath(QStringLiteral("cache")).toUtf8());
    QApplication application(argc, argv);
    SetCurrentLanguage(Language::English);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
