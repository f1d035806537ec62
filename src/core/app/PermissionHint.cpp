// SPDX-License-Identifier: MIT
#include "core/app/PermissionHint.h"

#include <cerrno>

#include "core/base/ConnectMode.h"

namespace {

// Picks the advice to show when opening a reader was denied. The errno decides first, and anything
// but EACCES gives an empty text. The language then selects a pair of texts, and the connect mode
// selects one of the two: the udev rule for USB, the dialout group for serial and VCOM. The
// overload without a language uses the current one.
struct HintTexts {
    const char* szUsb;
    const char* szSerial;
};

// The hints in the catalogue's three languages; commands and file names stay as typed.
const HintTexts& TextsFor(Language language) {
    static const HintTexts kEnglish{
        "Permission denied: install the udev rule 70-pellorin.rules (the package does this), "
        "then unplug the reader and plug it in again.",
        "Permission denied: join the dialout group (sudo usermod -aG dialout $USER), "
        "then log out and log in again."};
    static const HintTexts kGerman{
        "Zugriff verweigert: Installieren Sie die udev-Regel 70-pellorin.rules (das Paket tut "
        "dies), dann ziehen Sie das Lesegerät ab und stecken es wieder an.",
        "Zugriff verweigert: Treten Sie der Gruppe dialout bei (sudo usermod -aG dialout $USER), "
        "dann melden Sie sich ab und wieder an."};
    static const HintTexts kJapanese{
        "アクセスが拒否されました: udev ルール 70-pellorin.rules をインストールし"
        "（パッケージが行います）、リーダーを抜いて差し直してください。",
        "アクセスが拒否されました: dialout グループに参加し"
        "（sudo usermod -aG dialout $USER）、ログアウトして再度ログインしてください。"};
    switch (language) {
        case Language::German:
            return kGerman;
        case Language::Japanese:
            return kJapanese;
        // English shares the final return with values outside the enumeration. As there is no
        // default label, a compiler that checks enum switches can report a language added later.
        case Language::English:
            break;
    }
    return kEnglish;
}

}  // namespace

std::string PermissionHint(int nConnectMode, int nOpenErrno) {
    return PermissionHint(nConnectMode, nOpenErrno, CurrentLanguage());
}

std::string PermissionHint(int nConnectMode, int nOpenErrno, Language language) {
    if (nOpenErrno != EACCES) {
        return {};
    }
    const HintTexts& texts = TextsFor(language);
    switch (nConnectMode) {
        case CONNECT_USB:
            return texts.szUsb;
        case CONNECT_SERIAL:
        case CONNECT_VCOM:
            return texts.szSerial;
        // A mode that names no connection, such as CONNECT_NONE, has no advice even for EACCES.
        default:
            return {};
    }
}
