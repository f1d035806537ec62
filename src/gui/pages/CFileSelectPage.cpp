// SPDX-License-Identifier: MIT
#include "gui/pages/CFileSelectPage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "core/base/Catalogue.h"
#include "core/engine/files/RegularFile.h"
#include "gui/ButtonTexts.h"
#include "gui/FileFilter.h"
#include "gui/MessageBox.h"
#include "gui/ResourceIds.h"
#include "gui/StatusText.h"

namespace {

constexpr int kHeaderTitle = 4;
constexpr int kFileFilter = 60;
constexpr int kInvalidPath = 74;
constexpr const char* kHistoryValue = "FileHistory";

std::string HistoryValueName(int nPosition) {
    return kHistoryValue + std::to_string(nPosition);
}

// The names of the dropped local files, in the order given.
QStringList DroppedFiles(const QMimeData* pData) {
    QStringList files;
    if (pData != nullptr && pData->hasUrls()) {
        for (const QUrl& url : pData->urls()) {
            if (url.isLocalFile()) {
                files.append(url.toLocalFile());
            }
        }
    }
    return files;
}

}  // namespace

CFileSelectPage::CFileSelectPage(LoaderSettings* pSettings, ISettingsStore* pStore,
                                 QWidget* pParent)
    : CWizardPage(IDD_FILE_SELECT, pSettings, kHeaderTitle, false, pParent),
      m_pStore(pStore),
      m_cboFile(Control<QComboBox>(IDC_FILE)),
      m_chkFactoryDefaults(Control<QCheckBox>(IDC_FACTORY_DEFAULTS)) {
    connect(Control<QPushButton>(IDC_BROWSE), &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_cboFile->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& strText) { OnFileEditChange(strText); });
    connect(m_cboFile, &QComboBox::activated, this,
            [this](int nIndex) { OnFileSelChange(nIndex); });
    connect(m_chkFactoryDefaults, &QCheckBox::clicked, this, [this] { OnFactoryDefaults(); });
}

void CFileSelectPage::OnInitDialog() {
    // Files dropped anywhere on the page, the combo box included, reach the page.
    m_cboFile->setAcceptDrops(false);
    m_cboFile->lineEdit()->setAcceptDrops(false);
    setAcceptDrops(true);
    m_cboFile->clear();
    const std::string strHandedIn = m_pSettings->m_strFilePath;
    LoadFileHistory();
    // A path handed in before the page was first shown wins over the history.
    if (!strHandedIn.empty()) {
        m_pSettings->m_strFilePath = strHandedIn;
        AddToFileHistory(strHandedIn);
    }
    m_chkFactoryDefaults->setChecked(m_pSettings->m_bSetFactoryDefs);
}

void CFileSelectPage::LoadFileHistory() {
    if (m_pStore == nullptr) {
        return;
    }
    // Each value goes to the top, so the list ends in the order 0, 1, ... 9; of two equal
    // values the lower position survives.
    for (int nPosition = kSavedEntries - 1; nPosition >= 0; --nPosition) {
        std::string strValue;
        if (!m_pStore->ReadString(HistoryValueName(nPosition), strValue) ||
            strValue.size() >= kMaxPath) {
            continue;
        }
        AddToFileHistory(strValue);
        if (nPosition == 0) {
            m_pSettings->m_strFilePath = strValue;
        }
    }
}

void CFileSelectPage::SaveFileHistory() {
    if (m_pStore == nullptr) {
        return;
    }
    const int nCount = std::min(m_cboFile->count(), kSavedEntries);
    for (int nPosition = 0; nPosition < nCount; ++nPosition) {
        const std::string strEntry = Entry(nPosition);
        if (strEntry.size() < kMaxPath) {
            m_pStore->WriteString(HistoryValueName(nPosition), strEntry);
        }
    }
}

void CFileSelectPage::AddToFileHistory(const std::string& strPath) {
    for (int nIndex = 0; nIndex < m_cboFile->count(); ++nIndex) {
        const std::string strEntry = Entry(nIndex);
        if (strEntry.size() < kMaxPath && strEntry == strPath) {
            m_cboFile->removeItem(nIndex);
            break;
        }
    }
    m_cboFile->insertItem(0, QString::fromStdString(strPath));
    m_cboFile->setCurrentIndex(0);
}

void CFileSelectPage::RemoveFromFileHistory(const std::string& strPath) {
    for (int nIndex = 0; nIndex < m_cboFile->count(); ++nIndex) {
        const std::string strEntry = Entry(nIndex);
        if (strEntry.size() >= kMaxPath || strEntry != strPath) {
            continue;
        }
        m_cboFile->removeItem(nIndex);
        if (m_cboFile->count() > 0) {
            m_cboFile->setCurrentIndex(0);
            m_pSettings->m_strFilePath = Entry(0);
        } else {
            // The list is empty: the file path stays and stays shown.
            m_cboFile->setEditText(QString::fromStdString(m_pSettings->m_strFilePath));
        }
        return;
    }
}

std::vector<std::string> CFileSelectPage::HistoryEntries() const {
    std::vector<std::string> entries;
    for (int nIndex = 0; nIndex < m_cboFile->count(); ++nIndex) {
        entries.push_back(Entry(nIndex));
    }
    return entries;
}

std::string CFileSelectPage::Entry(int nIndex) const {
    return m_cboFile->itemText(nIndex).toStdString();
}

void CFileSelectPage::SetFilePath(const std::string& strPath) {
    m_pSettings->m_strFilePath = strPath;
    m_cboFile->setEditText(QString::fromStdString(strPath));
}

void CFileSelectPage::OnFileEditChange(const QString& strText) {
    m_pSettings->m_strFilePath = strText.toStdString();
}

void CFileSelectPage::OnFileSelChange(int nIndex) {
    if (nIndex < 0 || nIndex >= m_cboFile->count()) {
        return;
    }
    const std::string strEntry = Entry(nIndex);
    if (strEntry.empty() || strEntry.size() >= kMaxPath) {
        return;
    }
    m_pSettings->m_strFilePath = strEntry;
    m_cboFile->removeItem(nIndex);
    m_cboFile->insertItem(0, QString::fromStdString(strEntry));
    m_cboFile->setCurrentIndex(0);
}

void CFileSelectPage::OnDropFiles(const QStringList& files) {
    // Only the first name counts; it is taken whole (a cut path would name another file).
    if (!files.isEmpty()) {
        SetFilePath(files.first().toStdString());
    }
}

void CFileSelectPage::dragEnterEvent(QDragEnterEvent* pEvent) {
    if (!DroppedFiles(pEvent->mimeData()).isEmpty()) {
        pEvent->acceptProposedAction();
    }
}

void CFileSelectPage::dropEvent(QDropEvent* pEvent) {
    const QStringList files = DroppedFiles(pEvent->mimeData());
    if (!files.isEmpty()) {
        pEvent->acceptProposedAction();
        OnDropFiles(files);
    }
}

void CFileSelectPage::OnBrowse() {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("browseDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    SetFileDialogTexts(dialog, CurrentLanguage());
    dialog.setNameFilters(QtFileFilters(CatalogText(kFileFilter)));
    if (!m_pSettings->m_strFilePath.empty()) {
        dialog.selectFile(QString::fromStdString(m_pSettings->m_strFilePath));
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        SetFilePath(dialog.selectedFiles().first().toStdString());
    }
}

void CFileSelectPage::OnFactoryDefaults() {
    m_pSettings->m_bSetFactoryDefs = m_chkFactoryDefaults->isChecked();
}

bool CFileSelectPage::RefreshReaderLink(ReaderStatus& status, bool bReadAfterReopen) {
    CReaderLink& link = m_pSettings->m_link;
    const int nMode = m_pSettings->m_nConnectMode;
    // The serial kinds send no device notifications: ask the reader whether it is still there.
    if (nMode == CONNECT_SERIAL || nMode == CONNECT_VCOM) {
        link.ReadReaderInfo(&m_pSettings->m_readerInfo);
    }
    if (link.m_bOpen) {
        return true;
    }
    if (!link.Reopen(status, true)) {
        return false;
    }
    if (bReadAfterReopen) {
        link.ReadReaderInfo(&m_pSettings->m_readerInfo);
    }
    return true;
}

void CFileSelectPage::OnSetActive() {
    ReaderStatus status;
    if (!RefreshReaderLink(status, true)) {
        ShowMessageBox(window(),
                       OpenFailureText(status, m_pSettings->m_link, m_pSettings->m_link.m_nMode));
    }
    RefreshHeaderSubtitle();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CFileSelectPage::OnWizardBack() {
    // The reader configuration page asks for the identity again on arrival.
    ReaderStatus status;
    RefreshReaderLink(status, false);
    RefreshHeaderSubtitle();
}

int CFileSelectPage::OnWizardNext() {
    int nResult = kNeighbourPage;
    const std::string strPath = m_pSettings->m_strFilePath;
    if (!RegularFile().Open(strPath)) {
        ShowMessageBox(window(), CatalogString(kInvalidPath));
        RemoveFromFileHistory(strPath);
        nResult = kStayOnPage;
    } else {
        const std::size_t nSlash = strPath.rfind('/');
        m_pSettings->m_strFileName =
            nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
        ReaderStatus status;
        if (!RefreshReaderLink(status, true)) {
            ShowMessageBox(window(), OpenFailureText(status, m_pSettings->m_link,
                                                     m_pSettings->m_link.m_nMode));
            nResult = kStayOnPage;
        } else {
            AddToFileHistory(strPath);
            SaveFileHistory();
        }
    }
    RefreshHeaderSubtitle();
    return nResult;
}
