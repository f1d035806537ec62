// SPDX-License-Identifier: MIT
// Seed inputs of the fuzz targets for the Linux options, the JSON event writer, zip packages and
// the clean-up of run folders. The replay tests run them; make_seed_corpus writes them out.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

#include "fuzz/DecoderSeeds.h"
#include "fuzz/FuzzInput.h"

namespace fuzzseeds {

// The tokens joined by zero bytes, as the Linux options target splits them.
inline std::vector<std::uint8_t> Tokens(const std::vector<std::string>& tokens) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) {
            bytes.push_back(0);
        }
        bytes.insert(bytes.end(), tokens[i].begin(), tokens[i].end());
    }
    return bytes;
}

// A small archive of two members, written by libzip into memory.
inline std::vector<std::uint8_t> SmallArchive() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* pBuffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(pBuffer);
    zip_t* pArchive = zip_open_from_source(pBuffer, ZIP_TRUNCATE, &error);
    static const char kApp[] = "firmware";
    static const char kOrder[] = "a/app.dl\r\n";
    zip_file_add(pArchive, "a/app.dl", zip_source_buffer(pArchive, kApp, sizeof kApp - 1, 0), 0);
    zip_file_add(pArchive, "order.txt", zip_source_buffer(pArchive, kOrder, sizeof kOrder - 1, 0),
                 0);
    zip_close(pArchive);
    std::vector<std::uint8_t> bytes;
    zip_stat_t st;
    if (zip_source_stat(pBuffer, &st) == 0 && zip_source_open(pBuffer) == 0) {
        bytes.resize(st.size);
        bytes.resize(static_cast<std::size_t>(
            std::max<zip_int64_t>(0, zip_source_read(pBuffer, bytes.data(), st.size))));
        zip_source_close(pBuffer);
    }
    zip_source_free(pBuffer);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace fuzzseeds

inline FuzzSeeds LinuxOptionSeeds() {
    using fuzzseeds::Tokens;
    return {
        {"download", Tokens({"--json", "-f", "app.dl", "-c", "usb"})},
        {"devices", Tokens({"-vv", "--log-file", "run.log", "--device=/dev/ttyACM0", "--device",
                            "/dev/ttyACM1", "-q", "-c", "serial"})},
        {"values-stay", Tokens({"-f", "--json", "-C", "-F", "--wait", "--wait=5", "-v"})},
        {"all-flags", Tokens({"--list", "--identify", "--all", "--plan", "--identity", "0100 A",
                              "--terminal", "--verbose", "--quiet", "--fast-reconnect"})},
        {"optional-values", Tokens({"--fast-reconnect=probe", "--wait", "-p", "3"})},
        {"bad-wait", Tokens({"--wait=x"})},
        {"wait-limits", Tokens({"--wait=-1", "--wait=99999999999", "--wait=2147483647"})},
        {"flag-value", Tokens({"--json=1"})},
        {"missing-value", Tokens({"-c", "usb", "--log-file"})},
        {"empty-value", Tokens({"--device=", "--identity="})},
        {"bad-reconnect", Tokens({"--fast-reconnect=slow"})},
        {"look-alikes", Tokens({"--jsonx", "-vq", "-", "--", "---json", "-V"})},
    };
}

// Each event: its kind (0 start, 1 identity, 2 file, 3 phase, 4 progress, 5 file done, 6 done,
// 7 summary), the time in milliseconds, the device and USB path, then the event's own fields.
inline FuzzSeeds JsonEventSeeds() {
    const std::vector<std::string> texts = {"caf\xC3\xA9 \xE2\x82\xAC",
                                            "\xFF\xFE bad \xC3",
                                            std::string("a\0b\n\t\"\\/", 8),
                                            "",
                                            "\xED\xA0\x80",
                                            "\xF4\x90\x80\x80",
                                            "\xEF\xBF\xBD",
                                            "\xE2\x82",
                                            "/dev/ttyACM0"};
    FuzzSeeds seeds;
    for (std::uint8_t nKind = 0; nKind < 8; ++nKind) {
        FuzzInputWriter plain;
        FuzzInputWriter odd;
        plain.Byte(nKind).Word(1500).Text("/dev/ttyACM0").Text(nKind % 2 ? "1-2.3" : "");
        odd.Byte(nKind).Word(0xFFFFFFFF).Text(texts[nKind]).Text(texts[8 - nKind]);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            plain.Byte(static_cast<std::uint8_t>(i)).Text("field");
            odd.Byte(200).Text(texts[i]);
        }
        seeds.emplace_back("kind" + std::to_string(nKind), plain.Bytes());
        seeds.emplace_back("kind" + std::to_string(nKind) + "-texts", odd.Bytes());
    }
    // A file, then progress: too soon, a step's end, a repeat, later.
    FuzzInputWriter progress;
    progress.Byte(2).Word(0).Text("").Text("").Text("app.dl").Text("/x/app.dl").Text("firmware");
    progress.Byte(1).Text("send").Byte(0);
    for (const auto& [nTime, nCurrent] :
         {std::pair{10U, 1}, {50U, 2}, {60U, 100}, {70U, 100}, {400U, 3}, {401U, 4}}) {
        progress.Byte(4).Word(nTime).Text("").Text("").Byte(1).Byte(1).Byte(
            static_cast<std::uint8_t>(nCurrent + 8));
        progress.Byte(0).Byte(50).Byte(0).Word(1024).Text("app.dl").Text("sending");
    }
    seeds.emplace_back("progress", progress.Bytes());
    return seeds;
}

// Built archives: mode 0, the limits (0: none), the member count, then each member's name, kind
// (0 a link, 1 encrypted, else a file) and bytes. A raw archive: mode 1 and its bytes.
inline FuzzSeeds ZipPackageSeeds() {
    struct MemberSeed {
        std::string strName;
        std::uint8_t nKind;
        std::string bytes;
    };
    const auto built = [](std::vector<MemberSeed> members, bool bLimits = false) {
        FuzzInputWriter out;
        out.Byte(0).Byte(bLimits ? 1 : 0);
        if (bLimits) {
            out.Byte(2).Byte(4);
        }
        out.Byte(static_cast<std::uint8_t>(members.size()));
        for (const MemberSeed& member : members) {
            out.Text(member.strName).Byte(member.nKind).Text(member.bytes);
        }
        return out.Bytes();
    };
    return {
        {"package", built({{"a/", 2, ""}, {"a/app.dl", 2, "firmware"}, {"order.txt", 2, "a"}})},
        {"backslashes", built({{"a\\b\\app.dl", 2, "x"}, {".\\a/./b/", 2, ""}})},
        {"outside", built({{"ok.dl", 2, "x"}, {"a/../../b.dl", 2, "x"}})},
        {"absolute", built({{"/abs.dl", 2, "x"}})},
        {"link", built({{"a.dl", 0, "/etc/passwd"}})},
        {"encrypted", built({{"a.dl", 1, "secret bytes"}})},
        {"in-the-way", built({{"a", 2, "x"}, {"a/b", 2, "y"}})},
        {"folder-in-the-way", built({{"a/", 2, ""}, {"a", 2, "y"}})},
        {"overwrite", built({{"a/b", 2, "one"}, {"a\\b", 2, "two"}, {"./a/b", 2, "three"}})},
        {"limits", built({{"a", 2, "12345"}, {"b", 2, "1234"}, {"c", 2, ""}}, true)},
        {"dots", built({{".", 2, "x"}, {"..", 2, "x"}, {"...", 2, "x"}, {"", 2, "x"}})},
        {"raw", FuzzInputWriter().Byte(1).Raw(fuzzseeds::SmallArchive()).Bytes()},
    };
}

// The mode (0 the clean-up alone, 1 a new run folder), then the parent's entries and, for a new
// run, its own: a count, then for each its kind (0 folder, 1 file, 2 link, 3 folder held by a
// lock), the folder it goes in (by index), its name (0: a run folder name of six more letters,
// 1: a length less one, then the letters), and a file's bytes or a link's target (by index).
inline FuzzSeeds RunFolderSeeds() {
    const std::vector<std::uint8_t> runName = {0, 'X', 'Y', 'Z', 'X', 'Y', 'Z'};
    const std::vector<std::uint8_t> heldName = {0, 'r', 'u', 'n', 'r', 'u', 'n'};
    const std::vector<std::uint8_t> plainName = {1, 3, 'd', 'a', 't', 'a'};
    const auto tree = [&](std::uint8_t nMode) {
        FuzzInputWriter out;
        out.Byte(nMode).Byte(8);
        out.Byte(0).Byte(0).Raw(runName);                  // an abandoned run folder
        out.Byte(3).Byte(0).Raw(heldName);                 // a live run's folder
        out.Byte(1).Byte(1).Raw(plainName).Text("bytes");  // a file in the abandoned one
        out.Byte(2).Byte(1).Raw({1, 0, 'l'}).Byte(0);      // a link in it to the folder outside
        out.Byte(2).Byte(1).Raw({1, 0, 'm'}).Byte(1);      // and to the file outside
        out.Byte(2).Byte(0).Raw({0, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'}).Byte(2);  // a run name link
        out.Byte(0).Byte(1).Raw(plainName);               // a folder in the abandoned one
        out.Byte(1).Byte(2).Raw(plainName).Text("kept");  // a file in the live one
        if (nMode == 1) {
            out.Byte(3);
            out.Byte(0).Byte(0).Raw(runName);
            out.Byte(2).Byte(1).Raw({1, 0, 'u'}).Byte(3);  // a link to the parent of runs
            out.Byte(2).Byte(0).Raw({1, 0, 'v'}).Byte(6).Byte(0);
        }
        return out.Bytes();
    };
    return {{"clean-up", tree(0)}, {"new-run", tree(1)}, {"empty", {}}};
}
