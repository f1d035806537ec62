// SPDX-License-Identifier: MIT
#include "gui/StatusText.h"

#include <cerrno>

#include "core/app/FailureDetail.h"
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
    std::string strHint = PermissionHint(nMode, link.LastOpenErrno());
    if (strHint.empty()) {
        strHint = BusyPortHint(nMode, link.LastOpenErrno(), CurrentLanguage());
    }
    if (strHint.empty()) {
        strHint = BusyReaderText(nMode, link);
    }
    if (!strHint.empty()) {
        strText += QLatin1Char('\n') + QString::fromStdString(strHint);
    }
    return strText;
}

std::string BusyPortHint(int nMode, int nOpenErrno, Language language) {
    if (nOpenErrno != EBUSY || (nMode != CONNECT_SERIAL && nMode != CONNECT_VCOM)) {
        return {};
    }
    switch (language) {
        case Language::German:
            return "Die Schnittstelle ist belegt: Ein anderes Programm verwendet sie. Beenden Sie "
                   "es und versuchen Sie es erneut.";
        case Language::Japanese:
            return "ポートは使用中です: "
                   "別のプログラムが使用しています。そのプログラムを終了してから"
                   "再度お試しください。";
        case Language::English:
            break;
    }
    return "The port is busy: another program is using it. Close that program and try again.";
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
