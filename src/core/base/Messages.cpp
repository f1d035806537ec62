// SPDX-License-Identifier: MIT
#include "core/base/Messages.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/base/Catalogue.h"
#include "core/base/ConnectMode.h"
#include "core/base/StatusCodes.h"
#include "core/base/TextBuffer.h"

namespace {

// Turns reader statuses and reader details into text in the current language, written to the
// caller's buffer. The public functions choose a catalogue number from the code and load that
// text; a few codes then get a detail appended, such as the response text, the command character
// or a folder. A detail is added only if it fits whole, otherwise the plain message stands. The
// status line is first built in full from a catalogue format and then copied out.
constexpr int kUnknownErrorText = 37;
constexpr std::size_t kStatusLinePartSize = 100;

// Code 11 gives 12 + 11 = 23 and code 15 gives 13 + 15 = 28. Code 12 matches neither range,
// because FormatStatusMessage sends it to its own formatter first.
int StatusMessageText(int nCode) {
    // Code 12 has two texts (24 and 25), so the texts of the later codes sit one further on.
    if (nCode >= RS_OK && nCode < RS_UNEXPECTED_RESPONSE) {
        return 12 + nCode;
    }
    if (nCode > RS_UNEXPECTED_RESPONSE && nCode <= RS_UNSUPPORTED_COMMAND) {
        return 13 + nCode;
    }
    return kUnknownErrorText;
}

// Knows only the codes listed; any other, including those StatusMessageText covers, gives the
// unknown-error text. Callers must therefore pick the formatter that suits the status.
int EngineMessageText(int nCode) {
    switch (nCode) {
        case RS_UNZIP_FAILED:
            return 70;
        case RS_TEMP_DIR_UNAVAILABLE:
            return 72;
        case RS_BAD_ZIP_SUBFOLDER:
            return 73;
        case RS_TEMP_DIR_CREATE_FAILED:
            return 71;
        case RS_VERSION_TOO_HIGH:
            return 77;
        case RS_VERSION_TOO_LOW:
            return 78;
        case RS_BDL_OEM_MISMATCH:
            return 81;
        case RS_DL_OEM_MISMATCH:
            return 80;
        case RS_BOOTLOADER_TOO_OLD:
            return 79;
        default:
            return kUnknownErrorText;
    }
}

// The reply text, read no further than its field even when the terminator is missing.
std::string_view ResponseText(const ReaderStatus& status) {
    return {status.m_szText, strnlen(status.m_szText, ReaderStatus::kTextSize)};
}

void FormatUnexpectedResponse(const ReaderStatus& status, char* pBuffer, std::size_t nSize) {
    // Without a response type there is nothing to name, so the general text 24 is used instead of
    // 25, which ends in a colon.
    if (status.m_cResponseType == '\0') {
        LoadText(24, pBuffer, nSize);
        return;
    }
    const std::size_t nLength = LoadText(25, pBuffer, nSize);
    // The type, its space and the terminator need 3 bytes, but 5 are kept free: after a message of
    // 70 bytes the type appears only if the buffer has at least 76.
    if (nLength + 5 >= nSize) {
        return;
    }
    const char szType[] = {status.m_cResponseType, ' ', '\0'};
    const std::size_t nWithType = AppendToBuffer(pBuffer, nSize, nLength, szType);
    const std::string_view text = ResponseText(status);
    // The sum starts from nLength, before the type was added; the 5 covers the type, its space and
    // the terminator.
    if (!text.empty() && nLength + text.size() + 5 < nSize) {
        AppendToBuffer(pBuffer, nSize, nWithType, text);
    }
}

void FormatUnsupportedCommand(const ReaderStatus& status, char* pBuffer, std::size_t nSize) {
    const std::size_t nLength = LoadText(36, pBuffer, nSize);
    // A space and the command character, only when both fit with the terminator.
    if (nLength + 2 < nSize) {
        // The explicit length keeps the view at two characters even when the command value is
        // zero.
        const char szSuffix[] = {' ', static_cast<char>(status.m_nValue), '\0'};
        AppendToBuffer(pBuffer, nSize, nLength, std::string_view(szSuffix, 2));
    }
}

// The message of code 15 followed by the response text, which names the batch line that was
// refused (empty for other causes).
void FormatBadBufferSize(const ReaderStatus& status, char* pBuffer, std::size_t nSize) {
    const std::size_t nLength = LoadText(StatusMessageText(status.m_nCode), pBuffer, nSize);
    const std::string_view text = ResponseText(status);
    // The strict comparison leaves one byte for the terminator.
    if (!text.empty() && nLength + text.size() < nSize) {
        AppendToBuffer(pBuffer, nSize, nLength, text);
    }
}

void FormatBadZipSubfolder(const ReaderStatus& status, char* pBuffer, std::size_t nSize) {
    const std::size_t nLength = LoadText(73, pBuffer, nSize);
    const std::string_view folder = ResponseText(status);
    if (nLength + folder.size() < nSize) {
        AppendToBuffer(pBuffer, nSize, nLength, folder);
    }
}

// Fills the status-line format: %s takes the text, each %d (with an optional 0 flag and a
// width) the next number. The numbers are 64-bit, so a ten-digit reader ID prints whole.
std::string FillStatusLine(std::string_view format, std::string_view text,
                           const std::int64_t (&numbers)[4]) {
    std::string result;
    std::size_t nNextNumber = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            result += format[i];
            continue;
        }
        std::size_t j = i + 1;
        const bool bZeroPad = j < format.size() && format[j] == '0';
        if (bZeroPad) {
            ++j;
        }
        int nWidth = 0;
        // Digits are read only while the width is below 100, so it ends at 999 at most and cannot
        // overflow. snprintf cuts a wider result to the 127 characters szNumber can hold.
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && nWidth < 100) {
            nWidth = nWidth * 10 + (format[j] - '0');
            ++j;
        }
        if (j < format.size() && format[j] == 's') {
            result += text;
        } else if (j < format.size() && format[j] == 'd' && nNextNumber < 4) {
            char szNumber[128];
            // The star takes the width from nWidth: for "%010d" and the number 42 this prints
            // 0000000042.
            std::snprintf(szNumber, sizeof szNumber, bZeroPad ? "%0*lld" : "%*lld", nWidth,
                          static_cast<long long>(numbers[nNextNumber++]));
            result += szNumber;
        } else if (j < format.size() && format[j] == '%') {
            result += '%';
        } else {
            // Not a conversion we fill: keep it as written.
            result.append(format.substr(i, j - i));
            // The loop's own increment then lands on j, so the character that ended the attempt is
            // handled as ordinary input: "%5x" comes out as "%5" and then "x". As j is at least i
            // + 1, the scan always moves forward.
            i = j - 1;
            continue;
        }
        i = j;
    }
    return result;
}

}  // namespace

void FormatStatusMessage(const ReaderStatus& status, char* pBuffer, std::size_t nSize) {
    // These three codes carry a detail beyond the code itself; the others map straight to one
    // text.
    switch (status.m_nCode) {
        case RS_UNEXPECTED_RESPONSE:
            FormatUnexpectedResponse(status, pBuffer, nSize);
            break;
        case RS_UNSUPPORTED_COMMAND:
            FormatUnsupportedCommand(status, pBuffer, nSize);
            break;
        case RS_BAD_BUFFER_SIZE:
            FormatBadBufferSize(status, pBuffer, nSize);
            break;
        default:
            LoadText(StatusMessageText(status.m_nCode), pBuffer, nSize);
            break;
    }
}

void FormatEngineMessage(const ReaderStatus& status, char* pBuffer, std::size_t nSize) {
    if (status.m_nCode == RS_BAD_ZIP_SUBFOLDER) {
        FormatBadZipSubfolder(status, pBuffer, nSize);
    } else {
        LoadText(EngineMessageText(status.m_nCode), pBuffer, nSize);
    }
}

void FormatStatusLine(int nConnectMode, const ReaderInfo& info, char* pBuffer, std::size_t nSize) {
    // Text 7, "None", stands for CONNECT_NONE and for any number that is not a known mode.
    int nModeText = 7;
    switch (nConnectMode) {
        case CONNECT_USB:
            nModeText = 8;
            break;
        case CONNECT_SERIAL:
            nModeText = 9;
            break;
        case CONNECT_VCOM:
            nModeText = 10;
            break;
        default:
            break;
    }
    // Mode name and format are each loaded into a buffer of 100 characters before formatting.
    char szMode[kStatusLinePartSize];
    char szFormat[kStatusLinePartSize];
    const std::size_t nModeLength = LoadText(nModeText, szMode, sizeof szMode);
    const std::size_t nFormatLength = LoadText(11, szFormat, sizeof szFormat);
    // FillStatusLine hands these out by position, so their order must match the number
    // placeholders of text 11 in every language: reader ID, then application, boot and radio
    // version.
    const std::int64_t numbers[4] = {info.m_nSerialNumber, info.m_nAppVersion, info.m_nBootVersion,
                                     info.m_nRadioVersion};
    const std::string line = FillStatusLine(std::string_view(szFormat, nFormatLength),
                                            std::string_view(szMode, nModeLength), numbers);
    CopyToBuffer(pBuffer, nSize, line);
}
