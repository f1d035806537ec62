// SPDX-License-Identifier: MIT
// What every wizard page shares: its dialog's controls, the shared settings record, the header
// title and subtitle, the wizard buttons it asks for, and the page operations the sheet calls
// (OnInitDialog once, OnSetActive on every activation, OnWizardNext, OnWizardBack, OnCancel).
//
// QWizard is driven through them: validatePage() runs OnWizardNext and remembers the target
// that nextId() then answers without side effects; the sheet calls OnWizardBack when the user
// presses Back; isComplete() answers whether the page asked for Next or Finish.
#pragma once

#include <QWizardPage>
#include <functional>

#include "core/app/LoaderSettings.h"
#include "gui/DialogControls.h"

// The wizard buttons a page asks for.
enum WizardButtonFlag : int {
    PSWIZB_BACK = 1,
    PSWIZB_NEXT = 2,
    PSWIZB_FINISH = 4,
    PSWIZB_DISABLEDFINISH = 8,
};

// Answers of OnWizardNext besides a page ID.
inline constexpr int kNeighbourPage = 0;
inline constexpr int kStayOnPage = -1;

class CWizardPage : public QWizardPage {
    Q_OBJECT

public:
    // bUsePageTitle: the window shows the settings' title while this page is current.
    CWizardPage(int nDialogId, LoaderSettings* pSettings, int nHeaderTitleId, bool bUsePageTitle,
                QWidget* pParent = nullptr);

    int DialogId() const { return m_nDialogId; }
    // The window caption while the page is current; empty when the page has none of its own.
    QString PageTitle() const;

    // The sheet calls this when the page becomes current: OnInitDialog the first time, then
    // OnSetActive.
    void Activate();

    virtual void OnInitDialog() {}
    virtual void OnSetActive() {}
    // kNeighbourPage, kStayOnPage or the ID of the page to go to.
    virtual int OnWizardNext() { return kNeighbourPage; }
    // The user pressed Back; the wizard then returns to the page this one was reached from.
    virtual void OnWizardBack() {}
    // The user cancelled or closed the wizard.
    virtual void OnCancel() {}

    void SetWizardButtons(int nFlags);
    int WizardButtons() const { return m_nWizardButtons; }

    // The header subtitle: the settings' connection status line.
    void RefreshHeaderSubtitle();

    QWidget* Control(int nId) const { return m_controls.Control(nId); }
    template <class T>
    T* Control(int nId) const {
        return m_controls.Get<T>(nId);
    }

    // QWizardPage.
    bool validatePage() override;
    int nextId() const override;
    void cleanupPage() override {}
    bool isComplete() const override;
    // The template's size.
    QSize sizeHint() const override { return m_controls.Size(); }
    QSize minimumSizeHint() const override { return m_controls.Size(); }

signals:
    void WizardButtonsChanged(int nFlags);

protected:
    // Opens the link with fnOpen (which includes the handshake) under the wait cursor: the
    // reader configuration page on success, otherwise the failure's message and stay.
    int OpenLinkAndContinue(int nMode, const std::function<bool(ReaderStatus&)>& fnOpen);

    LoaderSettings* m_pSettings;

private:
    int m_nDialogId;
    bool m_bUsePageTitle;
    bool m_bInitialized = false;
    int m_nWizardButtons = 0;
    int m_nNextTarget = kNeighbourPage;
    CDialogControls m_controls;
};
