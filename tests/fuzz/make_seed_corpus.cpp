// SPDX-License-Identifier: MIT
// Writes the seed inputs of the fuzz target named by the first argument into the folder named
// by the second.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz/DecoderSeeds.h"
#include "fuzz/RunSeeds.h"
#include "fuzz/SeedCorpus.h"

namespace {

// Looks up the named target in a fixed table and writes each seed its function returns to a file
// named after that seed. The table holds function pointers, so only the chosen target's seeds are
// built. The exit status is 2 for bad arguments or an unknown target and 1 when a file cannot be
// written.
struct SeedSet {
    const char* pszTarget;
    FuzzSeeds (*fnSeeds)();
};

constexpr SeedSet kSeedSets[] = {
    {"packet_parser", PacketSeedCorpus}, {"identity_text", IdentityTextSeeds},
    {"batch_line", BatchLineSeeds},      {"firmware_header", FirmwareHeaderSeeds},
    {"command_line", CommandLineSeeds},  {"linux_options", LinuxOptionSeeds},
    {"json_events", JsonEventSeeds},     {"zip_package", ZipPackageSeeds},
    {"run_folder", RunFolderSeeds},
};

}  // namespace

int main(int argc, char** argv) {
    const SeedSet* pSet = nullptr;
    for (const SeedSet& set : kSeedSets) {
        // The count is tested first, so a missing argv[1] never reaches strcmp; pSet then stays
        // null.
        if (argc == 3 && std::strcmp(argv[1], set.pszTarget) == 0) {
            pSet = &set;
        }
    }
    if (pSet == nullptr) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER\n", argv[0]);
        return 2;
    }
    for (const auto& [name, bytes] : pSet->fnSeeds()) {
        std::ofstream out(std::string(argv[2]) + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
