// SPDX-License-Identifier: MIT
#include "gui/pages/CWizardPage.h"

#include "core/base/Catalogue.h"
#include "gui/MessageBox.h"
#include "gui/ResourceIds.h"
#include "gui/StatusText.h"
#include "gui/WaitCursor.h"

CWizardPage::CWizardPage(int nDialogId, LoaderSettings* pSettings, int nHeaderTitleId,
                         bool bUsePageTitle, QWidget* pParent)
    : QWizardPage(pParent),
      m_pSettings(pSettings),
      m_nDialogId(nDialogId),
      m_bUsePageTitle(bUsePageTitle) {
    setObjectName(QStringLiteral("page%1").arg(nDialogId));
    setTitle(CatalogString(nHeaderTitleId));
    setFont(DialogFont(CurrentLanguage()));
    // The controls are built in the base constructor, so derived pages can already fetch them with
    // Control<T>() in their member initialisers.
    m_controls.Build(this, nDialogId, CurrentLanguage());
}

QString CWizardPage::PageTitle() const {
    return m_bUsePageTitle ? QString::fromStdString(m_pSettings->m_strTitle) : QString();
}

void CWizardPage::Activate() {
    // Forgets the target of an earlier visit, which would otherwise still steer nextId().
    m_nNextTarget = kNeighbourPage;
    if (!m_bInitialized) {
        // Set before the call, so an activation from within OnInitDialog would not run it a second
        // time.
        m_bInitialized = true;
        OnInitDialog();
    }
    OnSetActive();
}

void CWizardPage::SetWizardButtons(int nFlags) {
    // Stored before the signals go out, because isComplete() reads the flags when completeChanged
    // makes the wizard ask again.
    m_nWizardButtons = nFlags;
    emit WizardButtonsChanged(nFlags);
    emit completeChanged();
}

void CWizardPage::RefreshHeaderSubtitle() {
    setSubTitle(StatusLineText(*m_pSettings));
}

// Returning false keeps the wizard on this page, and the remembered target is then left as it was.
bool CWizardPage::validatePage() {
    const int nTarget = OnWizardNext();
    if (nTarget == kStayOnPage) {
        return false;
    }
    m_nNextTarget = nTarget;
    return true;
}

// A remembered ID overrides the page order: from page 202 a successful open leads to 204, past
// 203.
int CWizardPage::nextId() const {
    return m_nNextTarget != kNeighbourPage ? m_nNextTarget : QWizardPage::nextId();
}

bool CWizardPage::isComplete() const {
    // Back and Next give 3, and 3 & 6 is 2, so the page is complete; PSWIZB_DISABLEDFINISH alone
    // gives 8 & 6, which is 0.
    return (m_nWizardButtons & (PSWIZB_NEXT | PSWIZB_FINISH)) != 0;
}

int CWizardPage::OpenLinkAndContinue(int nMode, const std::function<bool(ReaderStatus&)>& fnOpen) {
    ReaderStatus status;
    bool bOpened = false;
    {
        // The inner scope ends the wait cursor before the message box opens.
        CWaitCursor waitCursor;
        bOpened = fnOpen(status);
    }
    if (bOpened) {
        return IDD_READER_INFO;
    }
    ShowMessageBox(window(), OpenFailureText(status, m_pSettings->m_link, nMode));
    return kStayOnPage;
}
