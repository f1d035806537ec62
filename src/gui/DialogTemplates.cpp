// SPDX-License-Identifier: MIT
#include "gui/DialogTemplates.h"

#include <algorithm>

#include "gui/ResourceIds.h"

namespace {

using K = ControlKind;

// Every page template is 317 by 150 units; the reconnect dialog 259 by 53.
const DialogTemplate& EnglishTemplate(int nDialogId) {
    // These statics are all built when the function first runs, whichever dialog was asked for,
    // and they live until the program ends, so a reference to one stays valid. Later calls share
    // them. An item reads as number, kind, then x, y, width and height.
    static const DialogTemplate kConnectMode{
        IDD_CONNECT_MODE,
        317,
        150,
        {
            {-1, K::Label, {9, 8, 260, 8}},
            {IDC_USB_MODE, K::RadioButton, {19, 24, 186, 10}},
            {IDC_RS232_MODE, K::RadioButton, {19, 38, 189, 10}},
            {IDC_VCOM_MODE, K::RadioButton, {19, 52, 189, 10}},
        }};
    // A list starts 3 units above the label beside it, 26 against 29, so that the taller box sits
    // around the text line. The 54 in its rectangle runs from 26 to 80, across the second list at
    // 44, so it is not the height of the closed box.
    static const DialogTemplate kSerialSettings{
        IDD_SERIAL_SETTINGS,
        317,
        150,
        {
            {-1, K::Label, {9, 8, 216, 8}},
            {-2, K::Label, {19, 29, 34, 8}},
            {IDC_SERIAL_PORT, K::DropDownList, {80, 26, 58, 54}},
            {-3, K::Label, {19, 47, 52, 8}},
            {IDC_BIT_RATE, K::DropDownList, {80, 44, 58, 54}},
            {-4, K::Label, {19, 64, 34, 8}},
            {-5, K::Label, {80, 64, 8, 8}},
            {-6, K::Label, {19, 78, 20, 8}},
            {-7, K::Label, {80, 78, 28, 8}},
            {-8, K::Label, {19, 92, 30, 8}},
            {-9, K::Label, {80, 92, 58, 8}},
        }};
    // The bit rate is a plain label here, not a list. The rows after it sit 6 units higher than in
    // kSerialSettings, and their numbers are one further on: "Data bits:" is -5 here and -4 there.
    // Overrides and texts must use this dialog's own numbers.
    static const DialogTemplate kVComSettings{
        IDD_VCOM_SETTINGS,
        317,
        150,
        {
            {-1, K::Label, {9, 8, 260, 8}},
            {-2, K::Label, {19, 29, 34, 8}},
            {IDC_VCOM_PORT, K::DropDownList, {80, 26, 58, 54}},
            {-3, K::Label, {19, 44, 52, 8}},
            {-4, K::Label, {80, 44, 58, 8}},
            {-5, K::Label, {19, 58, 34, 8}},
            {-6, K::Label, {80, 58, 8, 8}},
            {-7, K::Label, {19, 72, 20, 8}},
            {-8, K::Label, {80, 72, 28, 8}},
            {-9, K::Label, {19, 86, 30, 8}},
            {-10, K::Label, {80, 86, 58, 8}},
        }};
    // The values in the right column have IDs of their own and take no label number, so the
    // captions count on from -3 to -7 past them. From the heading at 34 the rows are 13 units
    // apart.
    static const DialogTemplate kReaderInfo{IDD_READER_INFO,
                                            317,
                                            150,
                                            {
                                                {-1, K::WrappedLabel, {9, 8, 286, 19}},
                                                {-2, K::Label, {9, 34, 99, 8}},
                                                {-3, K::Label, {19, 47, 61, 8}},
                                                {IDC_SERIAL_NUMBER, K::Label, {94, 47, 74, 8}},
                                                {-4, K::Label, {19, 60, 65, 8}},
                                                {IDC_APP_VERSION, K::Label, {94, 60, 74, 8}},
                                                {-5, K::Label, {19, 73, 65, 8}},
                                                {IDC_BOOT_VERSION, K::Label, {94, 73, 74, 8}},
                                                {-6, K::Label, {19, 86, 65, 8}},
                                                {IDC_RADIO_VERSION, K::Label, {94, 86, 74, 8}},
                                                {-7, K::Label, {19, 99, 61, 8}},
                                                {IDC_OEM_ID, K::Label, {94, 99, 74, 8}},
                                            }};
    // The button ends exactly on the right edge, 267 + 50 = 317, and leaves 7 units to the combo
    // box, which ends at 260.
    static const DialogTemplate kFileSelect{
        IDD_FILE_SELECT,
        317,
        150,
        {
            {-1, K::Label, {9, 8, 287, 8}},
            {IDC_FILE, K::EditCombo, {19, 25, 241, 82}},
            {IDC_BROWSE, K::PushButton, {267, 24, 50, 14}},
            {-2, K::Label, {9, 60, 150, 8}},
            {IDC_FACTORY_DEFAULTS, K::CheckBox, {19, 73, 250, 10}},
            {-3, K::Label, {32, 86, 250, 8}},
        }};
    // The bars and the list also end at 317, 19 + 298. The icon fills 80 to 96 and touches the top
    // of the list, so it has no room to grow downwards. IDC_STEP_TEXT and IDC_RESULT_TEXT have no
    // row in the caption table, so DialogText gives an empty string for them.
    static const DialogTemplate kFileDownload{
        IDD_FILE_DOWNLOAD,
        317,
        150,
        {
            {-1, K::Label, {9, 8, 260, 8}},
            {-2, K::Label, {19, 23, 54, 8}},
            {IDC_STEP_TEXT, K::Label, {78, 23, 237, 8}},
            {IDC_CURRENT_PROGRESS, K::ProgressBar, {19, 34, 298, 12}},
            {-3, K::Label, {19, 54, 55, 8}},
            {IDC_RESULT_TEXT, K::Label, {78, 54, 237, 8}},
            {IDC_OVERALL_PROGRESS, K::ProgressBar, {19, 65, 298, 12}},
            {-4, K::Label, {19, 85, 62, 8}},
            {IDC_RESULT_ICON, K::Icon, {83, 80, 16, 16}},
            {IDC_DOWNLOADED_FILES, K::ListBox, {19, 96, 298, 49}},
        }};
    static const DialogTemplate kReconnect{
        IDD_RECONNECT,
        259,
        53,
        {
            {-1, K::Label, {10, 11, 238, 8}},
            {IDC_RECONNECT_PROGRESS, K::ProgressBar, {9, 25, 242, 12}},
        }};
    static const DialogTemplate kNone{};
    switch (nDialogId) {
        case IDD_CONNECT_MODE:
            return kConnectMode;
        case IDD_SERIAL_SETTINGS:
            return kSerialSettings;
        case IDD_VCOM_SETTINGS:
            return kVComSettings;
        case IDD_READER_INFO:
            return kReaderInfo;
        case IDD_FILE_SELECT:
            return kFileSelect;
        case IDD_FILE_DOWNLOAD:
            return kFileDownload;
        case IDD_RECONNECT:
            return kReconnect;
        default:
            return kNone;
    }
}

// One row replaces the rectangle of one control in one language; its kind, number and order stay
// as in the English template.
struct PlaceOverride {
    int nDialogId;
    int nId;
    Language language;
    // The four numbers replace the old ones and are not offsets, so unchanged ones are repeated.
    // German label -2 of the serial settings grows from 34 to 58 units and ends at 19 + 58 = 77,
    // just short of the list at 80.
    DialogRect rect;
};

// Where a translated template places a control differently, to fit its longer or shorter text.
constexpr PlaceOverride kOverrides[] = {
    {IDD_CONNECT_MODE, IDC_USB_MODE, Language::German, {19, 24, 260, 10}},
    {IDD_CONNECT_MODE, IDC_RS232_MODE, Language::German, {19, 38, 260, 10}},
    {IDD_CONNECT_MODE, IDC_VCOM_MODE, Language::German, {19, 52, 260, 10}},
    {IDD_SERIAL_SETTINGS, -1, Language::German, {9, 8, 300, 8}},
    {IDD_SERIAL_SETTINGS, -2, Language::German, {19, 29, 58, 8}},
    {IDD_SERIAL_SETTINGS, -4, Language::German, {19, 64, 52, 8}},
    {IDD_SERIAL_SETTINGS, -6, Language::German, {19, 78, 52, 8}},
    {IDD_SERIAL_SETTINGS, -8, Language::German, {19, 92, 52, 8}},
    {IDD_VCOM_SETTINGS, -1, Language::German, {9, 8, 300, 8}},
    {IDD_VCOM_SETTINGS, -2, Language::German, {19, 29, 58, 8}},
    {IDD_VCOM_SETTINGS, -5, Language::German, {19, 58, 52, 8}},
    {IDD_VCOM_SETTINGS, -7, Language::German, {19, 72, 52, 8}},
    {IDD_VCOM_SETTINGS, -9, Language::German, {19, 86, 52, 8}},
    {IDD_FILE_DOWNLOAD, IDC_STEP_TEXT, Language::German, {70, 23, 240, 8}},
    {IDD_FILE_DOWNLOAD, IDC_RESULT_TEXT, Language::German, {48, 54, 240, 8}},
    // The Japanese instructions take two lines; they start higher to end above the controls.
    {IDD_FILE_SELECT, -1, Language::Japanese, {9, 3, 300, 8}},
    {IDD_FILE_DOWNLOAD, -1, Language::Japanese, {9, 3, 300, 8}},
};

}  // namespace

DialogTemplate LoadDialogTemplate(int nDialogId, Language language) {
    // This has to be a copy: written into the shared static, the rectangles of a German call would
    // still be there for a later English one.
    DialogTemplate dialog = EnglishTemplate(nDialogId);
    for (const PlaceOverride& place : kOverrides) {
        if (place.nDialogId != nDialogId || place.language != language) {
            continue;
        }
        auto it = std::find_if(dialog.items.begin(), dialog.items.end(),
                               [&](const TemplateItem& item) { return item.nId == place.nId; });
        // A row whose number is not in the template is passed over without notice, so after
        // renumbering labels the override rows must be renumbered too.
        if (it != dialog.items.end()) {
            it->rect = place.rect;
        }
    }
    return dialog;
}
