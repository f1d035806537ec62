// SPDX-License-Identifier: MIT
// Texts the pages show: catalogue strings, status messages and the header subtitle.
#pragma once

#include <QString>
#include <string>

#include "core/app/LoaderSettings.h"
#include "core/base/Catalogue.h"
#include "core/base/ReaderStatus.h"

// Text nId of the catalogue in the current language.
QString CatalogString(int nId);

// The status message of a failed operation (a 200-character buffer).
QString StatusMessageText(const ReaderStatus& status);
// The status message of a failed open (a 200-character buffer); when the link's last
// device open was refused for lack of permission, or the port was busy, the reason and what to
// do for nMode follow on their own line; for a USB reader that another process holds, the node
// and the holder as the terminal's detail line names them.
QString OpenFailureText(const ReaderStatus& status, const CReaderLink& link, int nMode);
// For a serial open that failed with EBUSY (another program holds the port): says so. Empty for
// any other errno or mode.
std::string BusyPortHint(int nMode, int nOpenErrno, Language language);

// The connection status line of the settings, as the page header shows it.
QString StatusLineText(const LoaderSettings& settings);
// A status line as the core builds it (with its leading line feed) for the page header: the
// header already sets it below the title, so the line feed goes.
QString HeaderSubtitle(const std::string& strLine);
