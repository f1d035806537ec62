// SPDX-License-Identifier: MIT
// Numbers of the wizard's dialogs, controls, icons and bitmap. A page's ID is its dialog's ID.
#pragma once

enum DialogId : int {
    IDD_CONNECT_MODE = 201,
    IDD_SERIAL_SETTINGS = 202,
    IDD_VCOM_SETTINGS = 203,
    IDD_READER_INFO = 204,
    IDD_FILE_SELECT = 205,
    IDD_FILE_DOWNLOAD = 206,
    IDD_RECONNECT = 207,
};

enum ControlId : int {
    IDC_USB_MODE = 1001,
    IDC_RS232_MODE = 1002,
    IDC_VCOM_MODE = 1003,
    IDC_SERIAL_PORT = 1005,
    IDC_VCOM_PORT = 1006,
    IDC_BIT_RATE = 1007,
    IDC_FILE = 1008,
    IDC_BROWSE = 1009,
    IDC_CURRENT_PROGRESS = 1010,
    IDC_OVERALL_PROGRESS = 1011,
    IDC_DOWNLOADED_FILES = 1012,
    IDC_SERIAL_NUMBER = 1013,
    IDC_APP_VERSION = 1014,
    IDC_BOOT_VERSION = 1015,
    IDC_RADIO_VERSION = 1016,
    IDC_OEM_ID = 1017,
    IDC_FACTORY_DEFAULTS = 1018,
    IDC_STEP_TEXT = 1019,
    IDC_RESULT_TEXT = 1020,
    IDC_RECONNECT_PROGRESS = 1021,
    IDC_RESULT_ICON = 1022,
};

enum ImageId : int {
    IDB_LOGO = 101,
    IDI_APPLICATION_ICON = 200,
    IDI_SUCCESS = 203,
    IDI_FAILURE = 204,
};

// Qt resource paths of the images, vector drawings rendered at the screen's pixel ratio.
inline constexpr const char* kLogoResource = ":/pellorin/logo.svg";
inline constexpr const char* kAppIconResource = ":/pellorin/icon200.svg";
inline constexpr const char* kSuccessIconResource = ":/pellorin/icon203.svg";
inline constexpr const char* kFailureIconResource = ":/pellorin/icon204.svg";
