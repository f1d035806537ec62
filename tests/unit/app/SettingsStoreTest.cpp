// SPDX-License-Identifier: MIT
// The run's settings through the QSettings store, in a temporary XDG_CONFIG_HOME.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <sstream>
#include <string>

#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "core/transport/CHidDevice.h"
#include "core/transport/simhid/SimHidBus.h"
#include "settings/CQSettingsStore.h"

namespace fs = std::filesystem;

namespace {

// Points the user's configuration and the system fallback at temporary folders before Qt
// first looks for them, so nothing on the machine leaks in.
class SettingsEnvironment : public ::testing::Environment {
public:
    // googletest runs this once, before the first test, which is early enough for the paths to
    // take effect.
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char szTemplate[] = "/tmp/pellorin-settings-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        s_root = szTemplate;
        fs::create_directories(s_root / "config");
        fs::create_directories(s_root / "system");
        // XDG_CONFIG_HOME moves the user scope; the system scope does not follow it and needs the
        // setPath call below.
        setenv("XDG_CONFIG_HOME", (s_root / "config").c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                           QString::fromStdString((s_root / "system").string()));
    }
    void TearDown() override { fs::remove_all(s_root); }

    // On Unix, QSettings keeps its native format in <organisation>/<application>.conf. These names
    // must match the pair given to QSettings in the fixture's SetUp, or the tests would write
    // files that the store does not read.
    static fs::path UserFile() { return s_root / "config" / "Vantrel" / "pellorin.conf"; }
    static fs::path SystemFile() { return s_root / "system" / "Vantrel" / "pellorin.conf"; }

private:
    // Static because the fixture and the tests ask for the paths through the class, without access
    // to the registered instance.
    static inline fs::path s_root;
};

// Registration happens while globals are initialised, ahead of the test run. googletest takes
// ownership of the object and deletes it, so nothing here may do so.
[[maybe_unused]] ::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);

// Replaces the content of an existing file. The temporary stream closes at the end of its
// statement, so the text is on disk before the caller creates a store.
void WriteFile(const fs::path& path, const std::string& strText) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << strText;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The five persisted fields of a record, to compare in one go.
struct Persisted {
    int nConnectMode;
    int nSerialPortNum;
    int nBitsPerSecondIndex;
    int nVComPortNum;
    bool bSetFactoryDefs;

    bool operator==(const Persisted&) const = default;
};

// googletest prints both records through this operator when a comparison fails; without it the
// message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Persisted& p) {
    return out << "{" << p.nConnectMode << ", " << p.nSerialPortNum << ", " << p.nBitsPerSecondIndex
               << ", " << p.nVComPortNum << ", " << p.bSetFactoryDefs << "}";
}

// In field order: USB mode, serial port 1, bit-rate index 6 (57600), VCom port 1, factory defaults
// on.
constexpr Persisted kDefaults = {1, 1, 6, 1, true};

class SettingsStoreTest : public ::testing::Test {
protected:
    // Runs before each test, so a file left by an earlier one cannot supply values to the next.
    void SetUp() override {
        // Empty both files through Qt too, so its cache of them is empty as well.
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings settings(QSettings::NativeFormat, scope, "Vantrel", "pellorin");
            settings.clear();
            settings.sync();
        }
        // Deleted after the QSettings objects are gone, so nothing they write can bring a file
        // back. NoFileKeepsEveryDefault depends on the user's file being absent.
        fs::remove(SettingsEnvironment::UserFile());
        fs::remove(SettingsEnvironment::SystemFile());
    }

    // A fresh record loaded through a fresh store.
    Persisted Load() {
        // The new record starts with its constructor's defaults, so a key that the store lacks
        // shows up as its default in the result.
        LoaderSettings settings(m_bus, m_clock);
        CQSettingsStore store;
        LoadSettings(settings, store);
        return {settings.m_nConnectMode, settings.m_nSerialPortNum, settings.m_nBitsPerSecondIndex,
                settings.m_nVComPortNum, settings.m_bSetFactoryDefs};
    }

    VirtualClock m_clock;
    // Built from m_clock, which must stay declared before it because members are initialised in
    // declaration order.
    CSimHidBus m_bus{m_clock};
};

TEST_F(SettingsStoreTest, NoFileKeepsEveryDefault) {
    EXPECT_EQ(Load(), kDefaults);
    // Loading alone must not create the user's file.
    EXPECT_FALSE(fs::exists(SettingsEnvironment::UserFile()));
}

TEST_F(SettingsStoreTest, RoundTripWritesTheFlagAsZeroOrOne) {
    // SetFactoryDefs=5 is the point of this input: it loads as true, and saving turns it into 1
    // instead of keeping the 5.
    WriteFile(SettingsEnvironment::UserFile(),
              "[General]\nConnectMode=2\nSerialPortNum=7\nBitsPerSecond=3\nVComPortNum=9\n"
              "SetFactoryDefs=5\n");
    LoaderSettings settings(m_bus, m_clock);
    {
        // The store's scope ends before the file is read back as text, so the check does not
        // depend on when the store writes its changes out.
        CQSettingsStore store;
        LoadSettings(settings, store);
        EXPECT_TRUE(settings.m_bSetFactoryDefs);
        EXPECT_TRUE(SaveSettings(settings, store));
    }
    const std::string text = ReadFile(SettingsEnvironment::UserFile());
    EXPECT_NE(text.find("SetFactoryDefs=1\n"), std::string::npos) << text;
    EXPECT_EQ(Load(), (Persisted{2, 7, 3, 9, true}));

    settings.m_nConnectMode = 3;
    settings.m_nVComPortNum = 12;
    settings.m_bSetFactoryDefs = false;
    {
        CQSettingsStore store;
        EXPECT_TRUE(SaveSettings(settings, store));
    }
    // Serial port 7 and rate index 3 were not touched after the load, so they must come through
    // the second save unchanged.
    EXPECT_EQ(Load(), (Persisted{3, 7, 3, 12, false}));
    EXPECT_NE(ReadFile(SettingsEnvironment::UserFile()).find("SetFactoryDefs=0\n"),
              std::string::npos);
}

TEST_F(SettingsStoreTest, ValuesThatAreNotDecimalNumbersAreIgnored) {
    // Each value fails for its own reason: letters, a sign, 2^32 (one past the largest 32-bit
    // number), a comma that QSettings reads as a list, and a hexadecimal prefix. Were 0x0 accepted
    // as zero, the flag would turn false and differ from kDefaults.
    WriteFile(SettingsEnvironment::UserFile(),
              "[General]\nConnectMode=serial\nSerialPortNum=-3\nBitsPerSecond=4294967296\n"
              "VComPortNum=1, 2\nSetFactoryDefs=0x0\n");
    EXPECT_EQ(Load(), kDefaults);
}

TEST_F(SettingsStoreTest, ValuesAreTakenAsStoredWithoutRangeChecks) {
    // 4294967295 passes the 32-bit parse and becomes -1 in the int field; mode 7 is kept although
    // it names no connection. The two missing keys stay at 6 and 1.
    WriteFile(SettingsEnvironment::UserFile(),
              "[General]\nConnectMode=7\nSerialPortNum=4294967295\nSetFactoryDefs=0\n");
    EXPECT_EQ(Load(), (Persisted{7, -1, 6, 1, false}));
}

// The fallback works per key, not per file: mode 3 comes from the user's file and hides the
// system's 2, while rate index 7 and the COM3 path come from the system file.
TEST_F(SettingsStoreTest, TheSystemFileFillsInWhatTheUsersFileLacks) {
    WriteFile(SettingsEnvironment::SystemFile(),
              "[General]\nConnectMode=2\nBitsPerSecond=7\n[Ports]\nCOM3=/dev/ttyUSB0\n");
    WriteFile(SettingsEnvironment::UserFile(), "[General]\nConnectMode=3\n");
    EXPECT_EQ(Load(), (Persisted{3, 1, 7, 1, true}));
    CQSettingsStore store;
    EXPECT_EQ(PortPathFromSettings(store, CONNECT_SERIAL, 3), "/dev/ttyUSB0");
}

TEST_F(SettingsStoreTest, PortPathsAndUsbIdsComeFromTheStoreWhenSet) {
    // 4660 is 0x1234 and fits the 16 bits of a USB ID, whereas 70000 exceeds 65535, so the product
    // ID falls back to its default. COM5 is present but empty, which counts as not set.
    WriteFile(SettingsEnvironment::UserFile(),
              "[General]\nUsbVendorId=4660\nUsbProductId=70000\n"
              "[Ports]\nCOM3=/dev/pts/7\nCOM5=\n");
    CQSettingsStore store;
    EXPECT_EQ(PortPathFromSettings(store, CONNECT_SERIAL, 3), "/dev/pts/7");
    // Serial and VCom share the COM entries, so one line in the file maps the port number for both
    // modes.
    EXPECT_EQ(PortPathFromSettings(store, CONNECT_VCOM, 3), "/dev/pts/7");
    EXPECT_EQ(PortPathFromSettings(store, CONNECT_SERIAL, 4), DefaultPortPath(CONNECT_SERIAL, 4));
    EXPECT_EQ(PortPathFromSettings(store, CONNECT_VCOM, 5), DefaultPortPath(CONNECT_VCOM, 5));
    EXPECT_EQ(MakePortPathMapper(store)(CONNECT_SERIAL, 3), "/dev/pts/7");

    const UsbIds ids = ReadUsbIds(store);
    EXPECT_EQ(ids.nVendorId, 0x1234);
    EXPECT_EQ(ids.nProductId, kReaderProductId);  // 70000 is no USB ID
}

TEST_F(SettingsStoreTest, FastReconnectIsOffUnlessSetToANonZeroNumber) {
    for (const auto& [strLine, bOn] :
         std::vector<std::pair<std::string, bool>>{{"", false},
                                                   {"FastReconnect=0\n", false},
                                                   {"FastReconnect=yes\n", false},
                                                   {"FastReconnect=1\n", true},
                                                   {"FastReconnect=7\n", true}}) {
        WriteFile(SettingsEnvironment::UserFile(), "[General]\n" + strLine);
        // A new store for each row, created after the file has been rewritten, so that it reads
        // this row's text.
        CQSettingsStore store;
        EXPECT_EQ(ReadFastReconnect(store), bOn) << strLine;
    }
}

// A settings file that is no regular file (a pipe nobody writes) is not read, which would wait
// for ever: every value keeps its default and nothing is written into it.
TEST_F(SettingsStoreTest, ASettingsFileThatIsNoRegularFileIsIgnored) {
    const fs::path fifo = SettingsEnvironment::UserFile();
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading blocks until a writer appears. Loading on a second thread lets
    // the test notice that and fail, instead of hanging the whole run.
    auto load = std::async(std::launch::async, [this] {
        LoaderSettings settings(m_bus, m_clock);
        CQSettingsStore store;
        LoadSettings(settings, store);
        const bool bSaved = SaveSettings(settings, store);
        return std::make_pair(Persisted{settings.m_nConnectMode, settings.m_nSerialPortNum,
                                        settings.m_nBitsPerSecondIndex, settings.m_nVComPortNum,
                                        settings.m_bSetFactoryDefs},
                              bSaved);
    });
    // The blocked thread has to be released before load.get(), which waits for it without a limit.
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked reader go (a writer that closes at once), then fail.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        ::close(fd);
        ADD_FAILURE() << "the store waited for the pipe";
    }
    const auto [persisted, bSaved] = load.get();
    EXPECT_EQ(persisted, kDefaults);
    // Saving must report failure and leave the pipe in place; the next check would catch a store
    // that replaced it with a regular file.
    EXPECT_FALSE(bSaved);
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::remove(fifo);
}

TEST(ParseUInt32Decimal, DigitsOnlyWithinThirtyTwoBits) {
    struct Case {
        const char* szText;
        bool bValid;
        std::uint32_t nValue = 0;
    };
    const Case cases[] = {
        {"0", true, 0},        {"007", true, 7}, {"4294967295", true, 4294967295u},
        {"4294967296", false}, {"", false},      {"-1", false},
        {"+1", false},         {" 4", false},    {"4 ", false},
        {"0x10", false},       {"1.5", false},   {"99999999999999999999999", false},
    };
    for (const Case& c : cases) {
        // A preset that no row expects, which shows that a refused text leaves the output
        // untouched.
        std::uint32_t nValue = 12345;
        EXPECT_EQ(ParseUInt32Decimal(c.szText, nValue), c.bValid) << c.szText;
        EXPECT_EQ(nValue, c.bValid ? c.nValue : 12345u) << c.szText;
    }
}

}  // namespace
