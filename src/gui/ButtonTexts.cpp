// SPDX-License-Identifier: MIT
#include "gui/ButtonTexts.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWizard>
#include <utility>

#include "gui/DialogTexts.h"

namespace {

// Supplies button captions and field labels in English, German and Japanese and puts them on Qt's
// wizard, message box and file dialog. A Caption holds the three texts in that order, Pick selects
// one by language, and the setters write the result into the widget passed in. An ampersand in a
// text marks the next character as its keyboard mnemonic.
struct Caption {
    const char* szEnglish;
    const char* szGerman;
    const char* szJapanese;
};

QString Pick(const Caption& caption, Language language) {
    return InLanguage(language, caption.szEnglish, caption.szGerman, caption.szJapanese);
}

// The braces fill Caption by position, so each case must keep the order English, German, Japanese.
Caption ButtonCaption(StandardButton button) {
    switch (button) {
        case StandardButton::Back:
            return {"< &Back", "< &Zurück", "< 戻る(&B)"};
        case StandardButton::Next:
            return {"&Next >", "&Weiter >", "次へ(&N) >"};
        case StandardButton::Finish:
            return {"&Finish", "&Fertig stellen", "終了(&F)"};
        case StandardButton::Cancel:
            return {"Cancel", "Abbrechen", "キャンセル"};
        case StandardButton::Ok:
            return {"OK", "OK", "OK"};
        case StandardButton::Open:
            return {"&Open", "Ö&ffnen", "開く(&O)"};
    }
    // Reached only by a value without a case above, such as a newly added enumerator, which would
    // then show an empty caption.
    return {"", "", ""};
}

}  // namespace

QString StandardButtonText(StandardButton button, Language language) {
    return Pick(ButtonCaption(button), language);
}

void SetWizardButtonTexts(QWizard& wizard, Language language) {
    wizard.setButtonText(QWizard::BackButton, StandardButtonText(StandardButton::Back, language));
    wizard.setButtonText(QWizard::NextButton, StandardButtonText(StandardButton::Next, language));
    wizard.setButtonText(QWizard::FinishButton,
                         StandardButtonText(StandardButton::Finish, language));
    wizard.setButtonText(QWizard::CancelButton,
                         StandardButtonText(StandardButton::Cancel, language));
}

void SetMessageBoxButtonTexts(QMessageBox& box, Language language) {
    // button() gives null when the box has no OK button, so the buttons must be set before this
    // call.
    if (QAbstractButton* pOk = box.button(QMessageBox::Ok)) {
        pOk->setText(StandardButtonText(StandardButton::Ok, language));
    }
}

// The accept button reads "Open", so the texts suit a dialog that picks an existing file.
void SetFileDialogTexts(QFileDialog& dialog, Language language) {
    dialog.setLabelText(QFileDialog::Accept, StandardButtonText(StandardButton::Open, language));
    dialog.setLabelText(QFileDialog::Reject, StandardButtonText(StandardButton::Cancel, language));
    dialog.setLabelText(QFileDialog::LookIn,
                        Pick({"Look &in:", "&Suchen in:", "ファイルの場所(&I):"}, language));
    dialog.setLabelText(QFileDialog::FileName,
                        Pick({"File &name:", "Datei&name:", "ファイル名(&N):"}, language));
    dialog.setLabelText(QFileDialog::FileType,
                        Pick({"Files of &type:", "Datei&typ:", "ファイルの種類(&T):"}, language));
    // Qt's own dialog gives only the file name label its field: a label without one draws the
    // ampersand instead of the mnemonic, and the mnemonic goes nowhere.
    const std::pair<const char*, const char*> fields[] = {{"lookInLabel", "lookInCombo"},
                                                          {"fileNameLabel", "fileNameEdit"},
                                                          {"fileTypeLabel", "fileTypeCombo"}};
    for (const auto& [szLabel, szField] : fields) {
        // These are the object names of the child widgets inside Qt's own dialog. findChild gives
        // null where no such child exists, and that pair is then skipped, leaving its label
        // without a buddy.
        auto* pLabel = dialog.findChild<QLabel*>(QString::fromLatin1(szLabel));
        auto* pField = dialog.findChild<QWidget*>(QString::fromLatin1(szField));
        if (pLabel != nullptr && pField != nullptr) {
            // The buddy receives the focus when the label's mnemonic is pressed: Alt+N in English
            // leads to the file name field.
            pLabel->setBuddy(pField);
        }
    }
}
