// SPDX-License-Identifier: MIT
// What is wrong with a download command line that the parser refused, in one line for the
// user ("-c: \"modem\" is not one of usb, serial, vcom"). The tokens are read the way the parser
// reads them: every token in turn, an option's value examined as a token of its own as well,
// the later of two equal options winning, without regard to case.
#pragma once

#include <string>

// The reason for the argv of a refused command line (argv[0] is the program).
std::string CommandLineReason(int argc, const char* const* argv);
