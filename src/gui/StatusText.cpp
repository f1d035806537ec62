// SPDX-License-Identifier: MIT
#include "gui/StatusText.h"

#include "core/app/PermissionHint.h"
#include "core/base/Catalogue.h"
#include "core/base/Messages.h"

namespace {

constexpr std::size_t kMessageBufferSize = 200;

}  // namespace

QString CatalogString(int nId) {
    const std::string_view text = CatalogText(nId);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString StatusMessageText(const ReaderStatus& status) {
    char szMessage[kMessageBufferSize] = {};
    FormatStatusMessage(status, szMessage, sizeof szMessage);
    return QString::fromUtf8(szMessage);
}

QString OpenFailureText(const ReaderStatus& status, const CReaderLink& link, int nMode) {
    QString strText = StatusMessageText(status);
    const std::string strHint = PermissionHint(nMode, link.LastOpenErrno());
    if (!strHint.empty()) {
        strText += QLatin1Char('\n') + QString::fromStdString(strHint);
    }
    return strText;
}

QString StatusLineText(const LoaderSettings& settings) {
    char szLine[kMessageBufferSize] = {};
    settings.FormatStatusLine(szLine, sizeof szLine);
    return HeaderSubtitle(szLine);
}

QString HeaderSubtitle(const std::string& strLine) {
    QString strText = QString::fromStdString(strLine);
    while (strText.startsWith(QLatin1Char('\n'))) {
        strText.remove(0, 1);
    }
    return strText;
}
