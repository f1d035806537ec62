// SPDX-License-Identifier: MIT
// The termios side of CSerialPort's line settings: raw mode, bit rate, character format, flow
// control and the modem lines.
#pragma once

#include <termios.h>

#include "core/transport/SerialSettings.h"

// Raw mode and every field of the settings into tio. False when the device cannot take them:
// a bit rate without a termios speed, data bits outside 5-8, one and a half stop bits with
// more than 5 data bits or two with 5 (a UART sends 1.5 stop bits for CSTOPB with 5 data bits,
// 2 with more).
bool ApplyLineSettings(termios& tio, const SerialSettings& settings);

// Writes tio to the device. False when the device refuses it, or silently keeps another
// character format (data bits or parity bit) than asked, as a pseudo-terminal does.
bool WriteLineState(int fd, const termios& tio);

// Parity from its letter ('E', 'M', 'N', 'O', 'S'); any other letter leaves tio's parity.
void ApplyParity(termios& tio, char cParity);

// DTR and RTS on, or off. A device without modem lines (ENOTTY, EINVAL: a pseudo-terminal)
// is fine; any other failure is not.
bool SetModemLines(int fd, bool bOn);

// Parity errors the driver has counted since it started, or 0 when it keeps no count.
long ReadParityErrorCount(int fd);

// Bytes written that the driver still holds (TIOCOUTQ), or -1 when it cannot tell. A
// pseudo-terminal holds none: what its slave writes is at once the master's to read.
int OutputQueueLength(int fd);

// Time one character takes on the line with tio's format, in half bits: a start bit, the data
// bits, a parity bit when parity is on, and one, one and a half or two stop bits.
int HalfBitsPerCharacter(const termios& tio);
