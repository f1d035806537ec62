// SPDX-License-Identifier: MIT
#include "devices/DeviceOrder.h"

#include <algorithm>
#include <cstddef>

namespace {

// Orders readers by comparing port paths piece by piece, digit runs by their numeric value and
// other characters one at a time. The sort falls back on the node, compared the same way, when two
// port paths are equal.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits from nAt, leading zeros skipped; nAt moves past it.
std::string_view DigitRun(std::string_view text, std::size_t& nAt) {
    const std::size_t nStart = nAt;
    while (nAt < text.size() && IsDigit(text[nAt])) {
        ++nAt;
    }
    std::string_view run = text.substr(nStart, nAt - nStart);
    // Keeps the last digit, so "000" becomes "0" and not an empty run.
    while (run.size() > 1 && run.front() == '0') {
        run.remove_prefix(1);
    }
    return run;
}

}  // namespace

bool PortPathLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view runA = DigitRun(a, i);
            const std::string_view runB = DigitRun(b, j);
            // Without leading zeros the longer run is the larger number, so nothing is converted
            // and no length can overflow: in "1-1.2" and "1-1.10" the runs "2" and "10" have sizes
            // 1 and 2.
            if (runA.size() != runB.size()) {
                return runA.size() < runB.size();
            }
            if (runA != runB) {
                return runA < runB;
            }
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    // One text is used up, and the one with less left comes first: "1-1" before "1-1.2" (0 < 2).
    return a.size() - i < b.size() - j;
}

void SortByPortPath(std::vector<ReaderDevice>& devices) {
    std::stable_sort(devices.begin(), devices.end(),
                     [](const ReaderDevice& a, const ReaderDevice& b) {
                         if (a.strPortPath != b.strPortPath) {
                             return PortPathLess(a.strPortPath, b.strPortPath);
                         }
                         return PortPathLess(a.strNode, b.strNode);
                     });
}
