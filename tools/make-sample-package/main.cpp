// SPDX-License-Identifier: MIT
// Writes the demo's sample package: two plain files, a batch file of reader commands, an
// application firmware file that the simulated reader accepts, and an order file.
//   make-sample-package OUT.zip [--no-firmware]
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An application firmware file (".adl"): its version header is the last 14 characters:
// version 2100, minimum bootloader 0, OEM ID 05, file-system version 0016.
std::string FirmwareImage() {
    std::string strImage;
    for (int i = 0; i < 4096; ++i) {
        strImage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    }
    return strImage + "21000000050016";
}

std::string Logo() {
    std::string strImage = "P5\n16 16\n255\n";
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            strImage.push_back(static_cast<char>(((x ^ y) & 1) != 0 ? 0xFF : 0x00));
        }
    }
    return strImage;
}

constexpr char kScript[] =
    "// Greets the user when the reader starts.\n"
    "function onStart() { display.show('Pellorin sample'); }\n";

// The demo connects over virtual COM, so the interface parameter names that interface ('6');
// another one would switch the reader away from the line the demo talks on.
constexpr char kBatch[] =
    "; Sample reader commands: beeper on, then two reader parameters.\n"
    "B1\n"
    "P%1B6     ; interface parameter (USB virtual COM) with an escaped ESC byte\n"
    "W\n";

struct Member {
    std::string strName;
    std::string strData;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.zip [--no-firmware]\n", argv[0]);
        return 2;
    }
    const bool bFirmware = !(argc > 2 && std::strcmp(argv[2], "--no-firmware") == 0);

    std::vector<Member> members = {
        {"logo.img", Logo()},
        {"hello.js", kScript},
        {"setup.vtb", kBatch},
    };
    std::string strOrder = "logo.img\nhello.js\nsetup.vtb\n";
    if (bFirmware) {
        members.push_back({"app.adl", FirmwareImage()});
        strOrder = "app.adl\n" + strOrder;
    }
    members.push_back({"order.txt", strOrder});

    int nError = 0;
    zip_t* pArchive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &nError);
    if (pArchive == nullptr) {
        std::fprintf(stderr, "cannot create %s (libzip error %d)\n", argv[1], nError);
        return 1;
    }
    for (const Member& member : members) {
        zip_source_t* pSource =
            zip_source_buffer(pArchive, member.strData.data(), member.strData.size(), 0);
        if (pSource == nullptr || zip_file_add(pArchive, member.strName.c_str(), pSource, 0) < 0) {
            std::fprintf(stderr, "cannot add %s: %s\n", member.strName.c_str(),
                         zip_strerror(pArchive));
            zip_source_free(pSource);
            zip_discard(pArchive);
            return 1;
        }
    }
    if (zip_close(pArchive) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], zip_strerror(pArchive));
        zip_discard(pArchive);
        return 1;
    }
    return 0;
}
