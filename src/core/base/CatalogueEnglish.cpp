// SPDX-License-Identifier: MIT
// English texts, kept exactly as users have always read them: odd spellings and double spaces
// included.
#include "core/base/CatalogueTables.h"

namespace {

// Holds the English texts as pairs of number and text, built at compile time and handed out as a
// read-only view by the one function below. The numbers rise but have gaps, so a position says
// nothing about an ID: index 36 holds 37 and index 37 holds 50. A reader of the table therefore
// has to compare nId and must not use it as an index. Each number appears once, and the compiler
// would not notice a repeat. Long texts are written as adjacent literals that the compiler joins
// without a separator, so the space between two pieces must be inside one of them.
constexpr CatalogEntry kEnglish[] = {
    {1, "Configuration"},
    {2, "Connection and Communication Mode"},
    {3, "File Download"},
    {4, "File Selection"},
    {5, "RS-232 Serial Port Settings"},
    {6, "Virtual Com Port Settings"},
    {7, "None"},
    {8, "USB"},
    {9, "RS-232"},
    {10, "USB VCom"},
    {11, "\nMode: %s; Reader ID: %010d; Versions: %04d/%04d/%04d"},
    {12, "Communication with the reader was successful."},
    {13, "Communication with the reader failed."},
    {14, "Unable to open the USB device."},
    {15, "Unable to open the serial port."},
    {16,
     "The reader is either not connected to the host computer or it is not correctly "
     "configured for the current communication mode."},
    {17, "The connection with the reader has not been initialized."},
    {18, "The current connection mode is invalid."},
    {19, "No data could be sent to the reader."},
    {20, "No data was received from the reader."},
    {21, "Communication with the reader timed out."},
    {22, "The packet header is invalid."},
    {23, "Communication with the reader was cancelled."},
    {24, "An unexpected response was received from the reader."},
    {25, "The following response type was unexpectedly received from the reader: "},
    {26, "An unidentified response was received from the reader in raw mode."},
    {27, "An unidentified response was received from the reader in packet mode."},
    {28, "The data buffer size is invalid."},
    {29, "The specified file type is unsupported."},
    {30, "Only .bdl and .dl files can be downloaded in bootloader mode."},
    {31, "The data file size is invalid."},
    {32, "Unable to open the data file."},
    {33, "Unable to read the data file."},
    {34, "Unable to download the file."},
    {35, "Unable to retrieve the requested reader settinyygs."},
    {36, "The following command type is unsupported: "},
    {37, "Unknown error condition."},
    {50, "Downloading"},
    {51, "Waiting for the firmware file to be installed..."},
    {52, "Waiting for the reader to reboot..."},
    {53, "Waiting for the file system to be reformatted..."},
    {54, "The .zip file was successfully downloaded."},
    {55, "The .zip file was not downloaded."},
    {56, "The file was successfully downloaded."},
    {57, "The file was not downloaded."},
    {58, "Pellorin"},
    {59, "Version"},
    {60,
     "Downloadable files (*.adl; *.bdl; *.vtb; *.dl; *.imf; *.img; *.js; *.kb; *.mdl; *.rdl; "
     "*.zip)|*.adl;*.bdl;*.vtb;*.dl;*.imf;*.img;*.js;*.kb;*.mdl;*.rdl;*.zip|"
     "Bootloader files (*.bdl; *.mdl)|*.bdl;*.mdl|"
     "Vantrel batch files (*.vtb)|*.vtb|"
     "Firmware files (*.adl; *.dl)|*.adl;*.dl|"
     "Trivex rule set files (*.imf)|*.imf|"
     "Image files (*.img)|*.img|"
     "JavaScript files (*.js)|*.js|"
     "Keyboard mapping files (*.kb)|*.kb|"
     "Radio firmware files (*.rdl)|*.rdl|"
     "Zip files (*.zip)|*.zip|"
     "All files (*.*)|*.*||"},
    {61, "..."},
    {70, "Unable to unzip the file to a temporary directory."},
    {71, "Unable to create the temporary directory for the zip file."},
    {72, "Unable to retrieve the temporary directory for the zip file."},
    {73,
     "The upzip folder contains an invalid subfolder.  Please remove the following temporary "
     "folder manually and then retry the .zip file download:\n"},
    {74, "The file path is invalid."},
    {75, "Unable to register for device notifications."},
    {76,
     "Unable to automatically reinitialize the connection with the reader once it was "
     "reattached to the host computer."},
    {77,
     "The version number in the firmware file is greater than the maximum allowed version "
     "number."},
    {78,
     "The version number in the firmware file is less than the minimum allowed version "
     "number."},
    {79,
     "The bootloader version on the reader must first be upgraded before this .dl file can be "
     "downloaded."},
    {80, "The .dl file cannot be downloaded because of an OEM ID mismatch problem."},
    {81,
     "The .bdl file cannot be downloaded because of an OEM ID mismatch problem.  Please verify "
     "that the reader is in Bootloader mode."},
    // The front ends' own words.
    {300, "current"},
    {301, "overall"},
    {302, "Downloaded:"},
    {303,
     "The reader may still be installing the firmware or rebooting: leave it connected and "
     "powered until it answers again."},
    {304, "Cancelling: the current command finishes first (press Ctrl+C again to end at once)."},
    // The wizard's result text after a cancel that came once the reader had the whole file.
    {305, "The file was sent to the reader."},
    // A firmware file whose version the reader already runs, and a run that sent nothing so.
    {320, "Already installed:"},
    {321, "Nothing to do: every file is already installed."},
};

}  // namespace

// Text 60 is a list of fields, each closed by a bar, with one more bar at the very end. Its fields
// pair up as label and pattern: "Image files (*.img)" goes with "*.img", and there are eleven
// pairs. A bar inside a label would shift every later pair by one field. A new extension has to be
// added in several places: the label and the pattern of the first pair, which list all the named
// extensions, and the label and pattern of its own group.
std::span<const CatalogEntry> EnglishCatalog() {
    // The span takes its length from the array type, so a new entry needs no count to be updated.
    // The array and its literals live as long as the program, which lets callers keep the span or
    // any text from it. The array itself is private to this source file, and this function is the
    // only way to it.
    return kEnglish;
}
