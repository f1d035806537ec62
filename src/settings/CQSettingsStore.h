// SPDX-License-Identifier: MIT
// The settings store on QSettings: INI text in $XDG_CONFIG_HOME/Vantrel/pellorin.conf (default
// ~/.config), with the system file under /etc/xdg as the fallback for values the user's file
// does not hold. Writes go to the user's file only. A user's file that is no regular file (a
// pipe, a device) is never opened: reading it could wait for ever, so the store then holds
// nothing and takes no writes. One store may serve several threads (the jobs of a run with
// several readers): every read and write takes its turn.
#pragma once

#include <QSettings>
#include <memory>
#include <mutex>

#include "core/app/SettingsStore.h"

class CQSettingsStore final : public ISettingsStore {
public:
    CQSettingsStore();

    // INI text has no types: a value counts as a 32-bit number when its text is a decimal one.
    bool ReadUInt32(const std::string& strName, std::uint32_t& nValue) const override;
    bool ReadString(const std::string& strName, std::string& strValue) const override;
    // Each write reaches the file at once; false when the file cannot be written.
    bool WriteUInt32(const std::string& strName, std::uint32_t nValue) override;
    bool WriteString(const std::string& strName, const std::string& strValue) override;

private:
    bool Write(const std::string& strName, const QString& value);

    std::unique_ptr<QSettings> m_pSettings;  // null when the user's file is unusable
    // QSettings is reentrant, not thread-safe: one instance is used by one thread at a time.
    mutable std::mutex m_mutex;
};
