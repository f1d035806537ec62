// SPDX-License-Identifier: MIT
#include "settings/CQSettingsStore.h"

#include <sys/stat.h>

#include <QStandardPaths>
#include <QVariant>
#include <cerrno>

namespace {

// Whether the user's settings file is missing or a regular file (through links), found where
// QSettings looks for it.
bool UserFileIsUsable() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Vantrel/pellorin.conf");
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR;
    }
    return S_ISREG(st.st_mode);
}

}  // namespace

CQSettingsStore::CQSettingsStore() {
    // QSettings reads its files as it is made, so the check comes first.
    if (UserFileIsUsable()) {
        m_pSettings =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        QStringLiteral("Vantrel"), QStringLiteral("pellorin"));
    }
}

bool CQSettingsStore::ReadString(const std::string& strName, std::string& strValue) const {
    if (!m_pSettings) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    const QVariant value = m_pSettings->value(QString::fromStdString(strName));
    // An unquoted comma makes a list in INI text; that is not one string.
    if (!value.isValid() || value.typeId() == QMetaType::QStringList ||
        !value.canConvert<QString>()) {
        return false;
    }
    strValue = value.toString().toStdString();
    return true;
}

bool CQSettingsStore::ReadUInt32(const std::string& strName, std::uint32_t& nValue) const {
    std::string strText;
    return ReadString(strName, strText) && ParseUInt32Decimal(strText, nValue);
}

bool CQSettingsStore::WriteUInt32(const std::string& strName, std::uint32_t nValue) {
    return Write(strName, QString::number(nValue));
}

bool CQSettingsStore::WriteString(const std::string& strName, const std::string& strValue) {
    return Write(strName, QString::fromStdString(strValue));
}

bool CQSettingsStore::Write(const std::string& strName, const QString& value) {
    if (!m_pSettings) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (!m_pSettings->isWritable()) {
        return false;
    }
    m_pSettings->setValue(QString::fromStdString(strName), value);
    m_pSettings->sync();
    return m_pSettings->status() == QSettings::NoError;
}
