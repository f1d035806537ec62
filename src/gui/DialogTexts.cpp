// SPDX-License-Identifier: MIT
#include "gui/DialogTexts.h"

#include "gui/ResourceIds.h"

namespace {

// Finds a caption by walking one constant table from the top and picking the column of the wanted
// language. The lookup with a language does the search and hands the row's three strings to
// InLanguage, where the UTF-8 bytes become a QString; the short form only supplies the current
// language. Nothing is cached or changed, so a caption fetched earlier does not follow a later
// change of language. Rows and template items are tied together by their numbers alone.
struct ControlText {
    int nDialogId;
    // For labels this is the position among the unnamed labels of the template. A label inserted
    // in the middle of a template shifts the numbers after it, and the rows here have to shift
    // with it, or captions land on the wrong labels.
    int nControlId;
    // A text that is the same in several languages is written out in each column, as in the USB
    // row. There is no fallback to English for a single text: a null or empty column would give an
    // empty caption in that language.
    const char* szEnglish;
    const char* szGerman;
    const char* szJapanese;
};

// Literals that follow each other without a comma are one string, which is how the long texts are
// split over lines; a stray comma between two pieces would push the rest into the next column. The
// & in the Browse captions marks the shortcut letter in Qt, R in English and A in German, while
// the Japanese caption has none.
constexpr ControlText kTexts[] = {
    // Connection mode.
    {IDD_CONNECT_MODE, -1, "Select the reader's connection and communication mode:",
     "Bitte wählen sie den Anschluß und den Kommunikationsmodus des Lesers:",
     "リーダーの接続方法を選択して下さい:"},
    {IDD_CONNECT_MODE, IDC_USB_MODE, "USB (USB Downloader Mode)", "USB (USB Downloader Mode)",
     "USB (USB Downloader Mode)"},
    {IDD_CONNECT_MODE, IDC_RS232_MODE, "RS-232 (RS-232 One-Way Mode)",
     "RS-232 (RS-232 One-Way Mode)", "RS-232 (RS-232 One-Way Mode)"},
    {IDD_CONNECT_MODE, IDC_VCOM_MODE, "Virtual COM Port (USB Virtual COM One-Way Mode)",
     "USB virtuelle serielle Schnittstelle (USB Virtual COM One-Way Mode)",
     "Virtual COM Port (USB Virtual COM One-Way Mode)"},

    // RS-232 settings.
    {IDD_SERIAL_SETTINGS, -1, "Select the RS-232 serial port settings that match the device:",
     "Wählen sie die serielle Schnittstelle, an die der Leser angeschlossen ist:",
     "RS-232シリアルポートの設定を選択して下さい:"},
    {IDD_SERIAL_SETTINGS, -2, "Serial port:", "Schnittstelle:", "ポート番号:"},
    {IDD_SERIAL_SETTINGS, -3, "Bits per second:", "Datenrate:", "通信速度:"},
    {IDD_SERIAL_SETTINGS, -4, "Data bits:", "Datenbits:", "データ長:"},
    {IDD_SERIAL_SETTINGS, -5, "8", "8", "8"},
    {IDD_SERIAL_SETTINGS, -6, "Parity:", "Parität:", "パリティ:"},
    {IDD_SERIAL_SETTINGS, -7, "None", "keine", "なし"},
    {IDD_SERIAL_SETTINGS, -8, "Stop bits:", "Stoppbits:", "ストップビット:"},
    {IDD_SERIAL_SETTINGS, -9, "Either 1 or 2", "1 oder 2", "1 or 2を選択"},

    // Virtual COM settings.
    {IDD_VCOM_SETTINGS, -1, "Select the virtual com port settings that match the device:",
     "Wählen sie die virtuelle Schnittstelle, an die der Leser angeschlossen ist:",
     "バーチャルCOMポートの設定を選択して下さい:"},
    {IDD_VCOM_SETTINGS, -2, "Serial port:", "Schnittstelle:", "ポート番号:"},
    {IDD_VCOM_SETTINGS, -3, "Bits per second:", "Datenrate:", "通信速度:"},
    {IDD_VCOM_SETTINGS, -4, "Automatic", "Automatisch", "自動設定"},
    {IDD_VCOM_SETTINGS, -5, "Data bits:", "Datenbits:", "データ長:"},
    {IDD_VCOM_SETTINGS, -6, "8", "8", "8"},
    {IDD_VCOM_SETTINGS, -7, "Parity:", "Parität:", "パリティ:"},
    {IDD_VCOM_SETTINGS, -8, "None", "keine", "なし"},
    {IDD_VCOM_SETTINGS, -9, "Stop bits:", "Stoppbits:", "ストップビット:"},
    {IDD_VCOM_SETTINGS, -10, "Either 1 or 2", "1 oder 2", "1 or 2を選択"},

    // Reader configuration.
    {IDD_READER_INFO, -1,
     "The wizard is able to communicate with your reader.  Please review the configuration "
     "information below and then press Next to continue.",
     "Die Kommunikation mit dem Leser ist hergestellt.  Die ausgelesenen Leserdaten sind unten "
     "dargestellt. Bitte auf [Weiter] klicken.",
     "リーダーとの接続に成功しました。接続情報を確認後、「次へ」ボタンでダウンロードを進めて下さい"
     "。"},
    {IDD_READER_INFO, -2,
     "Current reader configuration:", "Leserkonfiguration:", "リーダーの設定状態:"},
    {IDD_READER_INFO, -3, "Serial number:", "Seriennummer:", "シリアル番号:"},
    {IDD_READER_INFO, -4, "Application version:", "Version Applikation:", "アプリケーションVer:"},
    {IDD_READER_INFO, -5, "Bootloader version:", "Version Bootloader:", "ブートローダーVer:"},
    {IDD_READER_INFO, -6, "Radio version:", "Version Funkmodul:", "無線Ver:"},
    {IDD_READER_INFO, -7, "OEM ID:", "OEM ID:", "OEM ID:"},
    {IDD_READER_INFO, IDC_SERIAL_NUMBER, "0", "0", "0"},
    {IDD_READER_INFO, IDC_APP_VERSION, "0", "0", "0"},
    {IDD_READER_INFO, IDC_BOOT_VERSION, "0", "0", "0"},
    {IDD_READER_INFO, IDC_RADIO_VERSION, "0", "0", "0"},
    {IDD_READER_INFO, IDC_OEM_ID, "0", "0", "0"},

    // File selection (the German template keeps the English texts of the lower three controls).
    {IDD_FILE_SELECT, -1,
     "Select the file that you would like to download. Press Next to begin the download "
     "process.",
     "Wählen sie eine Datei zum Senden aus. Mit [Weiter] wird das Senden gestartet.",
     "ダウンロードするファイルを選択して下さい。「次へ」ボタンを押すとダウンロードが開始されます"
     "。"},
    {IDD_FILE_SELECT, IDC_BROWSE, "B&rowse...", "&Auswählen...", "Browse..."},
    {IDD_FILE_SELECT, -2, "After downloading a firmware file:",
     "After downloading a firmware file:", "ファームウェアのダウンロード終了後:"},
    {IDD_FILE_SELECT, IDC_FACTORY_DEFAULTS, "Set reader to new factory defaults and save.",
     "Set reader to new factory defaults and save.", "保存して、リーダーを新しい初期値にします。"},
    {IDD_FILE_SELECT, -3, "Note: This may require repeating prior custom configuration settings.",
     "Note: This may require repeating prior custom configuration settings.",
     "注意：事前にカスタマー・コンフィギュレーション設定を繰り返し要求するかもしれません。"},

    // File download.
    {IDD_FILE_DOWNLOAD, -1,
     "Press Back to download another file or press Finish to close the wizard.",
     "Mit [Zurück] kann eine weitere Datei geladen werden. [Fertig stellen] zum Beenden.",
     "他のファイルを続けてダウンロードする時は「戻る」ボタンを押して下さい。終了する時は「終了」ボ"
     "タンを押"
     "して下さい。"},
    {IDD_FILE_DOWNLOAD, -2, "Current progress:", "Aktuelle Datei:", "現在の進捗:"},
    {IDD_FILE_DOWNLOAD, -3, "Overall progress:", "Gesamt:", "全体の進捗:"},
    {IDD_FILE_DOWNLOAD, -4,
     "Downloaded file(s):", "Gesendete Datei(en):", "ダウンロード・ファイル:"},

    // Reconnect wait.
    {IDD_RECONNECT, 0, "Pellorin", "Pellorin", "Pellorin"},
    {IDD_RECONNECT, -1, "Please wait while the Pellorin reconnects to the reader...",
     "Bitte warten Sie, während Pellorin die Verbindung zum Leser wiederherstellt...",
     "Pellorinがリーダーに再接続するまでお待ち下さい..."},
};

}  // namespace

QString InLanguage(Language language, const char* szEnglish, const char* szGerman,
                   const char* szJapanese) {
    // There is no default branch, so that a compiler with switch warnings on can point here when a
    // language is added. Until it has a case, such a language gets the English text from the
    // return at the end.
    switch (language) {
        case Language::German:
            return QString::fromUtf8(szGerman);
        case Language::Japanese:
            return QString::fromUtf8(szJapanese);
        case Language::English:
            break;
    }
    return QString::fromUtf8(szEnglish);
}

QString DialogText(int nDialogId, int nControlId, Language language) {
    // The first row that fits both numbers wins, so a second row for the same pair would never be
    // reached. The dialog must be compared too, since -1 occurs in each of them.
    for (const ControlText& text : kTexts) {
        if (text.nDialogId == nDialogId && text.nControlId == nControlId) {
            return InLanguage(language, text.szEnglish, text.szGerman, text.szJapanese);
        }
    }
    // An unknown dialog, an unknown control and a control that has no caption all end here, so the
    // caller cannot tell a forgotten row from an intended gap.
    return {};
}

QString DialogText(int nDialogId, int nControlId) {
    return DialogText(nDialogId, nControlId, CurrentLanguage());
}
