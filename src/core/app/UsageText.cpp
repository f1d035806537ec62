// SPDX-License-Identifier: MIT
#include "core/app/UsageText.h"

// Keeps the command-line help as one literal with CR LF line ends and derives the terminal form
// from it, so a change of wording reaches both.
std::string_view UsageText() {
    return "\r\n"
           "Usage: <executable filename> -f file_name -c conn_type -p port_num -b bps\r\n"
           "\r\n"
           "Parameters:\r\n"
           "-h\t\t: Displays this help message.\r\n"
           "-f file_name\t: The file path may be either the full or relative path, but\r\n"
           "\t\t: it must not contain spaces.\r\n"
           "-c conn_type\t: Connection type.  One of the following: usb | serial | vcom.\r\n"
           "-p port_num\t: An integer between 1 and 100.  Do not include the word \"com\"\r\n"
           "\t\t: (Needed only when in serial or vcom modes).\r\n"
           "-b bps\t\t: Bits per second.  One of the following: 57600 | 115200\r\n"
           "\t\t: (Needed only when in serial mode).\r\n";
}

std::string UsageTextForTerminal() {
    std::string strText;
    for (const char c : UsageText()) {
        // CR occurs in the literal only as part of CR LF, so dropping each one leaves plain line
        // feeds and loses no other text.
        if (c != '\r') {
            strText += c;
        }
    }
    return strText;
}
