// SPDX-License-Identifier: MIT
#include "cli/commands/SupportBundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options/LinuxOptions.h"
#include "cli/options/TerminalUsage.h"
#include "cli/output/LogFolder.h"
#include "cli/output/RunHeader.h"
#include "cli/output/RunLog.h"
#include "cli/output/TarGzWriter.h"
#include "cli/process/ChildOutput.h"
#include "core/app/PersistedSettings.h"
#include "core/app/Title.h"
#include "core/base/ConnectMode.h"
#include "core/engine/files/RegularFile.h"
#include "devices/UdevDirectory.h"
#include "settings/CQSettingsStore.h"

namespace {

// Gathers the members of a support archive in memory and then writes them as one tar.gz.
// RunSupportBundle checks the command line and the output path first; AddSettings, AddLogs and
// AddUdev then append Member entries to one vector, and a child run of this same program adds the
// reader list. The manifest is built from the finished vector, so gathering has to be over by
// then. The output file is created last and removed again when writing fails.
constexpr int kWriteFailedExitCode = 74;
// --list --identify opens every reader; udevadm answers at once.
constexpr int kListLimitMs = 120000;
constexpr int kUdevadmLimitMs = 10000;
// Where an installed rule for the readers may be, most important first.
constexpr const char* kRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                        "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
constexpr char kRuleName[] = "70-pellorin.rules";

// One file of the archive, held whole until the writer takes it: its path in the archive, the
// manifest's words about it and its bytes.
struct Member {
    std::string strName;
    std::string strWhat;
    std::string strContents;
};

// Returns false when the file cannot be opened or a read fails. strContents is cleared only once
// the open has worked, and a failed read leaves the bytes read so far in it, so callers use it
// only after true.
bool ReadRegularFile(const std::string& strPath, std::string& strContents) {
    long long nSize = 0;
    const int fd = OpenRegularFile(strPath, &nSize);
    if (fd < 0) {
        return false;
    }
    strContents.clear();
    char buffer[65536];
    ssize_t nRead = 0;
    // An interrupted read is tried again; end of file leaves nRead at 0 and any other error leaves
    // it at -1, which the return value tells apart.
    while ((nRead = ::read(fd, buffer, sizeof buffer)) > 0 || (nRead < 0 && errno == EINTR)) {
        if (nRead > 0) {
            strContents.append(buffer, static_cast<std::size_t>(nRead));
        }
    }
    ::close(fd);
    return nRead == 0;
}

// A child that fails still yields text, so its member stays in the archive and shows why. Output
// "x\n" with exit code 3 becomes "x\n(exit code 3)\n".
std::string ChildText(const ChildOutput& child) {
    if (!child.bStarted) {
        return "(could not be started: " + child.strOutput + ")\n";
    }
    return child.strOutput + (child.bTimedOut ? "(stopped: it ran too long)\n" : "") +
           "(exit code " + std::to_string(child.nExitCode) + ")\n";
}

void AddLogs(std::vector<Member>& members) {
    const std::string strFolder = LogFolder();
    for (const std::string& strName : LogFolderFiles(strFolder)) {
        Member member{"logs/" + strName, "kept by a run in " + strFolder, {}};
        // A file that cannot be read is left out, and so does not appear in the manifest either.
        if (ReadRegularFile(strFolder + "/" + strName, member.strContents)) {
            members.push_back(std::move(member));
        }
    }
}

// The settings file's text with the value of each secret setting replaced ("Token=(hidden)").
std::string WithoutSecrets(const std::string& strText) {
    std::string strShown;
    std::size_t nStart = 0;
    while (nStart < strText.size()) {
        std::size_t nEnd = strText.find('\n', nStart);
        // One past the newline, so each line keeps its own ending. For "A=1\nB=2" the lines end at
        // 4 and 7, the second because no newline is left.
        nEnd = nEnd == std::string::npos ? strText.size() : nEnd + 1;
        std::string strLine = strText.substr(nStart, nEnd - nStart);
        // The first '=' splits the line, so a value that contains '=' is still hidden whole.
        const std::size_t nEquals = strLine.find('=');
        if (nEquals != std::string::npos) {
            std::string strKey = strLine.substr(0, nEquals);
            // Blanks around the key would keep it from matching. For a key of blanks only, npos +
            // 1 wraps to 0 and the whole key is erased.
            strKey.erase(strKey.find_last_not_of(" \t") + 1);
            strKey.erase(0, strKey.find_first_not_of(" \t"));
            if (IsSecretSetting(strKey)) {
                // The text up to and including '=' stays as written; the newline is put back
                // because it went with the value.
                strLine = strLine.substr(0, nEquals + 1) + kHiddenValue +
                          (strLine.ends_with('\n') ? "\n" : "");
            }
        }
        strShown += strLine;
        nStart = nEnd;
    }
    return strShown;
}

// Adds nothing when the store names no file or the file cannot be read. The raw text stays in
// strText; only the filtered copy enters the member.
void AddSettings(const CQSettingsStore& store, std::vector<Member>& members) {
    const std::string strFile = store.FileName();
    Member member{
        "settings/pellorin.conf", "the settings file " + strFile + ", secrets hidden", {}};
    std::string strText;
    if (!strFile.empty() && ReadRegularFile(strFile, strText)) {
        member.strContents = WithoutSecrets(strText);
        members.push_back(std::move(member));
    }
}

void AddUdev(const UsbIds& usbIds, std::vector<Member>& members) {
    std::string strRules;
    std::vector<std::pair<dev_t, ino_t>> seen;  // /lib is often /usr/lib
    for (const char* szFolder : kRuleFolders) {
        const std::string strPath = std::string(szFolder) + "/" + kRuleName;
        struct stat st {};
        std::string strRule;
        // The order matters: st is valid only after stat succeeds, and a file already seen under
        // another folder's name is skipped before it is read a second time.
        if (::stat(strPath.c_str(), &st) != 0 ||
            std::find(seen.begin(), seen.end(), std::pair(st.st_dev, st.st_ino)) != seen.end() ||
            !ReadRegularFile(strPath, strRule)) {
            continue;
        }
        seen.emplace_back(st.st_dev, st.st_ino);
        strRules += "==== " + strPath + "\n" + strRule;
    }
    members.push_back(
        {"udev/rules.txt", "the readers' udev rule as installed",
         strRules.empty() ? "(no " + std::string(kRuleName) + " is installed)\n" : strRules});
    CUdevDirectory directory;
    // Turns false once udevadm cannot be started, so the remaining readers of both modes are not
    // tried; the failed attempt still leaves its member.
    bool bUdevadm = true;
    for (const int nMode : {CONNECT_USB, CONNECT_VCOM}) {
        for (const ReaderDevice& reader :
             directory.List(nMode, usbIds.nVendorId, usbIds.nProductId)) {
            if (!bUdevadm) {
                break;
            }
            const ChildOutput child = RunCollectingOutput(
                {"udevadm", "info", "--query=all", "--name=" + reader.strNode}, kUdevadmLimitMs);
            bUdevadm = child.bStarted;
            // "/dev/ttyACM0" has its last '/' at 4, which gives "ttyACM0". Without a '/', npos + 1
            // is 0 and the whole name is used.
            const std::string strBase = reader.strNode.substr(reader.strNode.rfind('/') + 1);
            members.push_back({"udev/" + strBase + ".txt", "udevadm info of " + reader.strNode,
                               ChildText(child)});
        }
    }
}

// The sizes are those of the contents before compression, and the manifest does not list itself.
std::string Manifest(const std::vector<Member>& members) {
    std::string strText = "This archive holds:\n";
    for (const Member& member : members) {
        strText += member.strName + " (" + std::to_string(member.strContents.size()) +
                   " bytes): " + member.strWhat + "\n";
    }
    return strText;
}

}  // namespace

int RunSupportBundle(const TerminalCommand& command) {
    const int argc = command.argc;
    char** argv = command.argv;
    // argv[1] is read only when argc is 3. The mode word is not looked at here; it goes to the
    // child as it stands.
    const bool bMode = argc == 3 && std::string_view(argv[1]) == "-c";
    if (argc != 1 && !bMode) {
        return ReportBadOptions("--support-bundle: only -c usb|serial|vcom may go with it");
    }
    const std::string& strOut = command.options.strSupportBundle;
    struct stat st {};
    // Asked before the slow gathering, so a taken name is reported at once. lstat also finds a
    // symbolic link whose target is gone.
    if (::lstat(strOut.c_str(), &st) == 0) {
        std::fprintf(stderr, "pellorin: --support-bundle: %s exists; name a new file\n",
                     strOut.c_str());
        return kCannotCreateExitCode;
    }

    const CQSettingsStore store;
    std::vector<Member> members;
    members.push_back({"version.txt", "pellorin --version", VersionText() + "\n"});
    AddSettings(store, members);
    AddLogs(members);
    AddUdev(ReadUsbIds(store), members);
    // /proc/self/exe starts the program that is running now, whatever PATH would find.
    std::vector<std::string> listWords = {"/proc/self/exe", "--list", "--identify"};
    if (bMode) {
        listWords.insert(listWords.end(), {"-c", argv[2]});
    }
    members.push_back({"list-identify.txt", "pellorin --list --identify",
                       ChildText(RunCollectingOutput(listWords, kListLimitMs))});
    const std::string strManifest = Manifest(members);

    // Created only now, so that a bundle written into the log folder does not take itself in.
    const int fd =
        ::open(strOut.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "pellorin: --support-bundle: %s: %s\n", strOut.c_str(),
                     std::strerror(errno));
        return kCannotCreateExitCode;
    }
    CTarGzWriter writer;
    const long long nNow = static_cast<long long>(std::time(nullptr));
    bool bOk = writer.Open(fd) && writer.Add("MANIFEST", strManifest, nNow);
    for (const Member& member : members) {
        // After the first failure no further member is added.
        bOk = bOk && writer.Add(member.strName, member.strContents, nNow);
    }
    // Close stands first so that it runs even after a failed step, and its own failure counts as
    // well.
    bOk = writer.Close() && bOk;
    if (!bOk) {
        ::unlink(strOut.c_str());
        std::fprintf(stderr, "pellorin: --support-bundle: %s: writing failed\n", strOut.c_str());
        return kWriteFailedExitCode;
    }
    std::printf("%sWrote %s\n", strManifest.c_str(), strOut.c_str());
    return 0;
}
