// SPDX-License-Identifier: MIT
// Page 205: the file to download, typed, picked from the history of earlier downloads, browsed
// for or dropped onto the page, and the factory-defaults choice. Next checks the file, makes
// sure the reader link is usable and records the file at the top of the history.
//
// The combo box's list is the history, most recent first; the settings' file path is always
// the current choice. Entries compare byte for byte, and entries of kMaxPath bytes or more are
// passed over when entries are compared, picked or saved.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <string>

#include "core/app/SettingsStore.h"
#include "gui/pages/CWizardPage.h"

class CFileSelectPage final : public CWizardPage {
    Q_OBJECT

public:
    static constexpr std::size_t kMaxPath = 260;
    static constexpr int kSavedEntries = 10;

    // pStore: where the history lives ("FileHistory0" to "FileHistory9"); none keeps no history.
    CFileSelectPage(LoaderSettings* pSettings, ISettingsStore* pStore, QWidget* pParent = nullptr);

    void OnInitDialog() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    void OnWizardBack() override;

    void LoadFileHistory();
    void SaveFileHistory();
    void AddToFileHistory(const std::string& strPath);
    void RemoveFromFileHistory(const std::string& strPath);

    // Control handlers.
    void OnBrowse();
    void OnFileEditChange(const QString& strText);
    void OnFileSelChange(int nIndex);
    // The first of the dropped files becomes the file path.
    void OnDropFiles(const QStringList& files);
    void OnFactoryDefaults();

    // The history as the list holds it, top first.
    std::vector<std::string> HistoryEntries() const;

protected:
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    // Re-reads the identity on the serial kinds and reopens a link that was marked closed; the
    // result is the reopen's. bReadAfterReopen: read the identity after a successful reopen.
    bool RefreshReaderLink(ReaderStatus& status, bool bReadAfterReopen);
    std::string Entry(int nIndex) const;
    void SetFilePath(const std::string& strPath);

    ISettingsStore* m_pStore;
    QComboBox* m_cboFile;
    QCheckBox* m_chkFactoryDefaults;
};
