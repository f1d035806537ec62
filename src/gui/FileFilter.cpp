// SPDX-License-Identifier: MIT
#include "gui/FileFilter.h"

#include <QRegularExpression>

// Splits the text at its bars, walks the parts in pairs and rebuilds each pair as one Qt entry:
// "Data (*.a;*.b)|*.a;*.b||" becomes "Data (*.a *.b)".
QStringList QtFileFilters(std::string_view filter) {
    const QStringList parts =
        QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(u'|');
    static const QRegularExpression kOwnPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList filters;
    // A last description without a pattern part is dropped, since a step needs both i and i + 1.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString strDescription = parts[i];
        if (strDescription.isEmpty() && parts[i + 1].isEmpty()) {
            break;  // the closing pair of bars
        }
        // Without this the patterns would stand in the entry twice.
        strDescription.remove(kOwnPatterns);
        QStringList patterns;
        for (const QString& strPattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString strTrimmed = strPattern.trimmed();
            patterns.append(strTrimmed == QStringLiteral("*.*") ? QStringLiteral("*") : strTrimmed);
        }
        filters.append(QStringLiteral("%1 (%2)").arg(strDescription, patterns.join(u' ')));
    }
    return filters;
}
