// SPDX-License-Identifier: MIT
#include "settings/CQSettingsStore.h"

#include <QVariant>

CQSettingsStore::CQSettingsStore()
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                 QStringLiteral("pellorin")) {}

bool CQSettingsStore::ReadString(const std::string& strName, std::string& strValue) const {
    const QVariant value = m_settings.value(QString::fromStdString(strName));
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
    if (!m_settings.isWritable()) {
        return false;
    }
    m_settings.setValue(QString::fromStdString(strName), value);
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}
