// SPDX-License-Identifier: MIT
// Fuzz target for the JSON event writer. The input gives a series of events (a kind byte, then
// the fields: texts are a length byte and the bytes, numbers one or four bytes) that go to the
// writer on an in-memory stream. Every event but a throttled progress adds exactly one line; it
// must parse as a JSON object of that event with every number as given, and every text given
// back: exactly when it is valid UTF-8, else with its invalid bytes replaced by U+FFFD.
#include <stdio.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/output/JsonEventSink.h"
#include "core/app/FailureDetail.h"
#include "fuzz/FuzzInput.h"

using nlohmann::json;

namespace {

constexpr int kMaxEvents = 16;
// U+FFFD in UTF-8, three bytes long. It is itself a valid sequence, so the checks below must
// separate it from the characters of the text.
const std::string kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at text[i] (no overlong forms, no surrogates, nothing
// past U+10FFFF), or 0.
std::size_t ValidSequenceAt(const std::string& text, std::size_t i) {
    // Past the end this gives 0x100, which lies outside every range tested below, so a sequence
    // cut off by the end of the text fails like one with a wrong byte and needs no length check.
    const auto byte = [&](std::size_t n) {
        return i + n < text.size() ? static_cast<unsigned char>(text[i + n]) : 0x100U;
    };
    const auto inRange = [](unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    const unsigned c0 = byte(0);
    if (c0 < 0x80) {
        return 1;
    }
    // Only the second byte can have a narrower range than 80 to BF, and the first byte decides it.
    // E0 80 80 would be overlong, ED A0 80 a surrogate (U+D800), and F4 90 80 80 lies past
    // U+10FFFF; the limits below reject all three.
    unsigned nLo = 0x80;
    unsigned nHi = 0xBF;
    std::size_t nLength = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (inRange(c0, 0xC2, 0xDF)) {
        nLength = 2;
    } else if (inRange(c0, 0xE0, 0xEF)) {
        nLength = 3;
        nLo = c0 == 0xE0 ? 0xA0 : 0x80;
        nHi = c0 == 0xED ? 0x9F : 0xBF;
    } else if (inRange(c0, 0xF0, 0xF4)) {
        nLength = 4;
        nLo = c0 == 0xF0 ? 0x90 : 0x80;
        nHi = c0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (!inRange(byte(1), nLo, nHi)) {
        return 0;
    }
    for (std::size_t n = 2; n < nLength; ++n) {
        if (!inRange(byte(n), 0x80, 0xBF)) {
            return 0;
        }
    }
    return nLength;
}

// The text's valid characters, without U+FFFD; whether it had invalid bytes goes to bInvalid.
std::string ValidCharactersOf(const std::string& text, bool& bInvalid) {
    std::string kept;
    bInvalid = false;
    // An invalid byte moves the scan on by one byte only, so a good character right after a broken
    // sequence is kept. In E2 82 41 the first two bytes are skipped one at a time and "A" stays.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = ValidSequenceAt(text, i);
        if (n == 0) {
            bInvalid = true;
            ++i;
            continue;
        }
        // A genuine U+FFFD in the text looks the same as one the writer put in, so both are
        // dropped before the texts are compared.
        if (text.compare(i, n, kReplacement) != 0) {
            kept.append(text, i, n);
        }
        i += n;
    }
    return kept;
}

// Compares a written text with the one given. With bNullIfEmpty an empty text must come back as
// null; otherwise it must be an empty string.
void RequireText(const json& value, const std::string& text, bool bNullIfEmpty = false) {
    if (bNullIfEmpty && text.empty()) {
        Require(value.is_null());
        return;
    }
    Require(value.is_string());
    const std::string& written = value.get_ref<const std::string&>();
    bool bInvalid = false;
    const std::string valid = ValidCharactersOf(text, bInvalid);
    if (!bInvalid) {
        Require(written == text);
        return;
    }
    bool bWrittenInvalid = false;
    // How many U+FFFD stand for a run of bad bytes is left open: only the other characters, their
    // order and at least one U+FFFD are required. For "a", FF, "b" both sides reduce to "ab".
    Require(ValidCharactersOf(written, bWrittenInvalid) == valid && !bWrittenInvalid);
    Require(written.find(kReplacement) != std::string::npos);
}

// Reads what the writer added to the stream since the last call.
class Capture {
public:
    Capture() : m_pFile(open_memstream(&m_pBuffer, &m_nSize)) { Require(m_pFile != nullptr); }
    // The stream may still move the buffer while closing, so the buffer is freed only afterwards.
    ~Capture() {
        std::fclose(m_pFile);
        std::free(m_pBuffer);
    }
    // The stream keeps the addresses of m_pBuffer and m_nSize, so the object must stay where it
    // was built.
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::FILE* File() const { return m_pFile; }
    // Tells whether there is new output without consuming it. The flush is needed because a memory
    // stream brings its buffer pointer and size up to date only on a flush or close.
    bool Pending() {
        Require(std::fflush(m_pFile) == 0);
        return m_nSize > m_nTaken;
    }
    std::string Take() {
        Require(std::fflush(m_pFile) == 0);
        // The position is kept as an offset, not a pointer, because the buffer can move as it
        // grows.
        std::string added(m_pBuffer + m_nTaken, m_nSize - m_nTaken);
        m_nTaken = m_nSize;
        return added;
    }

private:
    char* m_pBuffer = nullptr;
    std::size_t m_nSize = 0;
    std::size_t m_nTaken = 0;
    // Declared last so that the other members have their initial values before open_memstream
    // receives their addresses.
    std::FILE* m_pFile;
};

// The one line that the last event wrote, parsed, with the fields every object has checked.
json TakeObject(Capture& capture, const char* szEvent, const RunEventBase& base) {
    const std::string line = capture.Take();
    // The first newline must also be the last character, which rules out both a second line and an
    // unfinished one.
    Require(!line.empty() && line.find('\n') == line.size() - 1);
    // With exceptions turned off, a syntax error gives a discarded value, which the next check
    // turns into an abort.
    json object = json::parse(line, nullptr, false);
    Require(!object.is_discarded() && object.is_object());
    Require(object["event"] == szEvent && object["schema"] == CJsonEventSink::kSchemaVersion);
    Require(object["time"].is_number() &&
            std::abs(object["time"].get<double>() - base.dElapsedS) < 1e-6);
    RequireText(object["device"], base.strDevice, true);
    // An empty USB path leaves the key out altogether, whereas an empty device is written as null.
    // The test uses contains, because operator[] would add the missing key.
    Require(object.contains("usb_path") != base.strUsbPath.empty());
    if (!base.strUsbPath.empty()) {
        RequireText(object["usb_path"], base.strUsbPath);
    }
    return object;
}

// The order of the reads is the input format: changing it here or in OneEvent changes what an
// existing input means. Times are independent of each other, so a later event can carry an earlier
// time.
void FillBase(FuzzInput& in, RunEventBase& base) {
    base.dElapsedS = in.Word() / 1000.0;
    base.strDevice = in.Text();
    base.strUsbPath = in.Text();
}

// Numbers of either sign, small ones more often.
int Number(FuzzInput& in) {
    // The byte form gives -8 to 247; the word form covers the whole int range.
    return in.Choice(2) == 0 ? static_cast<int>(in.Byte()) - 8 : static_cast<int>(in.Word());
}

std::int64_t Number64(FuzzInput& in) {
    // The shift is 0 or 31 bits. The largest word, 4294967295, shifted by 31 is still below 2^63,
    // so the result is never negative.
    return static_cast<std::int64_t>(in.Word()) << (in.Choice(2) * 31);
}

// Event modes are arbitrary numbers here, so the check is only that some known name was written.
bool IsModeName(const json& value) {
    return value == "usb" || value == "serial" || value == "vcom" || value == "none";
}

// The last progress object written since the last file object. The writer leaves out a repeat
// of it, and one within 0.1 s of it unless that ends a step.
struct ProgressSeen {
    bool bAny = false;
    int nCurrent = 0;
    int nOverall = 0;
    double dTimeS = 0;
};

// Reads one event, sends it to the sink and checks the line it adds. Each case takes its own
// output, so the next event starts with nothing pending; seen carries the progress state from one
// call to the next.
void OneEvent(FuzzInput& in, CJsonEventSink& sink, Capture& capture, ProgressSeen& seen) {
    switch (in.Choice(8)) {
        case 0: {
            StartEvent event;
            FillBase(in, event);
            event.strVersion = in.Text();
            event.nMode = Number(in);
            event.nPort = Number(in);
            event.nBitsPerSecond = Number(in);
            event.strFile = in.Text();
            sink.OnStart(event);
            json object = TakeObject(capture, "start", event);
            RequireText(object["version"], event.strVersion);
            RequireText(object["file"], event.strFile);
            Require(IsModeName(object["mode"]) && object["port"] == event.nPort &&
                    object["bits_per_second"] == event.nBitsPerSecond);
            break;
        }
        case 1: {
            IdentityEvent event;
            FillBase(in, event);
            event.info.m_nSerialNumber = Number64(in);
            event.info.m_nAppVersion = Number(in);
            event.info.m_nOemId = Number(in);
            event.info.m_bAppMode = in.Choice(2) == 1;
            event.strStatusLine = in.Text();
            sink.OnIdentity(event);
            json object = TakeObject(capture, "identity", event);
            RequireText(object["status_line"], event.strStatusLine);
            Require(object["reader_id"] == event.info.m_nSerialNumber &&
                    object["app_version"] == event.info.m_nAppVersion &&
                    object["oem_id"] == event.info.m_nOemId &&
                    object["reader_mode"] ==
                        (event.info.m_bAppMode ? "application" : "bootloader"));
            break;
        }
        case 2: {
            FileEvent event;
            FillBase(in, event);
            event.strName = in.Text();
            event.strPath = in.Text();
            event.strKind = in.Text();
            for (unsigned n = in.Choice(4); n > 0; --n) {
                event.plan.push_back(in.Text());
            }
            event.nSize = in.Choice(2) == 0 ? -1 : Number64(in);
            sink.OnFile(event);
            json object = TakeObject(capture, "file", event);
            RequireText(object["name"], event.strName);
            RequireText(object["path"], event.strPath);
            RequireText(object["kind"], event.strKind);
            // The size is checked first so that the indexing below stays inside the array.
            Require(object["plan"].is_array() && object["plan"].size() == event.plan.size());
            for (std::size_t i = 0; i < event.plan.size(); ++i) {
                RequireText(object["plan"][i], event.plan[i]);
            }
            // Zero is a real size and must be written as 0; only the -1 chosen above becomes null.
            Require(event.nSize < 0 ? object["size"].is_null() : object["size"] == event.nSize);
            // The next progress counts as the first again. If 100/40 was written before this
            // event, a 100/40 after it must be written too, not dropped as a repeat.
            seen.bAny = false;
            break;
        }
        case 3: {
            PhaseEvent event;
            FillBase(in, event);
            event.strPhase = in.Text();
            event.strText = in.Text();
            event.strFile = in.Text();
            sink.OnPhase(event);
            json object = TakeObject(capture, "phase", event);
            RequireText(object["phase"], event.strPhase, true);
            RequireText(object["text"], event.strText);
            RequireText(object["file"], event.strFile);
            break;
        }
        case 4: {
            ProgressEvent event;
            FillBase(in, event);
            // One choice in four forces 100, so that step ends come up often.
            event.nCurrent = in.Choice(4) == 0 ? 100 : Number(in);
            event.nOverall = Number(in);
            event.nBytesSent = Number64(in);
            event.strFile = in.Text();
            event.strPhase = in.Text();
            sink.OnProgress(event);
            // Only the two percentages make a repeat; a new time, byte count, file or phase does
            // not.
            const bool bRepeat =
                seen.bAny && event.nCurrent == seen.nCurrent && event.nOverall == seen.nOverall;
            const bool bStepEnd = event.nCurrent == 100 && !bRepeat;
            // A progress that was left out does not change seen, because the interval runs from
            // the last one written.
            if (!capture.Pending()) {
                Require(!bStepEnd);  // left out: only a repeat or one that comes too soon
                break;
            }
            Require(!bRepeat);
            // After one written at 2.000 s, a new value at 2.050 s must be left out unless it is
            // 100, and one at 2.100 s may appear. The 1e-9 absorbs rounding: 0.3 - 0.2 comes out
            // just under 0.1 in doubles.
            Require(bStepEnd || !seen.bAny || event.dElapsedS - seen.dTimeS >= 0.1 - 1e-9);
            json object = TakeObject(capture, "progress", event);
            Require(object["current"] == event.nCurrent && object["overall"] == event.nOverall &&
                    object["bytes_sent"] == event.nBytesSent);
            RequireText(object["file"], event.strFile);
            RequireText(object["phase"], event.strPhase, true);
            seen = {true, event.nCurrent, event.nOverall, event.dElapsedS};
            break;
        }
        case 5: {
            FileDoneEvent event;
            FillBase(in, event);
            event.strName = in.Text();
            event.bOk = in.Choice(2) == 1;
            event.nCurrent = Number(in);
            event.nOverall = Number(in);
            // Unlike a file event, this one leaves seen alone, so the repeat and interval rules
            // continue across it.
            sink.OnFileDone(event);
            json object = TakeObject(capture, "file-done", event);
            RequireText(object["name"], event.strName);
            Require(object["ok"] == event.bOk && object["current"] == event.nCurrent &&
                    object["overall"] == event.nOverall);
            break;
        }
        case 6: {
            DoneEvent event;
            FillBase(in, event);
            event.nCode = Number(in);
            event.bOk = in.Choice(2) == 1;
            event.strResult = in.Text();
            event.strMessage = in.Text();
            event.strDetail = in.Text();
            event.strHint = in.Text();
            sink.OnDone(event);
            json object = TakeObject(capture, "done", event);
            RequireText(object["result"], event.strResult);
            RequireText(object["message"], event.strMessage);
            // The expected text goes through WithoutProgramName first, and null is expected if
            // nothing remains.
            RequireText(object["detail"], WithoutProgramName(event.strDetail), true);
            RequireText(object["hint"], event.strHint, true);
            Require(object["code"] == event.nCode && object["ok"] == event.bOk &&
                    object["elapsed"] == object["time"]);
            break;
        }
        default: {
            SummaryEvent event;
            FillBase(in, event);
            event.nReaderId = Number64(in);
            event.nCode = Number(in);
            event.bOk = in.Choice(2) == 1;
            event.strMessage = in.Text();
            sink.OnSummary(event);
            json object = TakeObject(capture, "summary", event);
            RequireText(object["message"], event.strMessage);
            Require(object["reader_id"] == event.nReaderId && object["code"] == event.nCode &&
                    object["ok"] == event.bOk);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    FuzzInput in(pData, nSize);
    // Destruction runs in reverse order, so the memory stream is closed only after the sink and
    // the output stream are gone.
    Capture capture;
    COutputStream out(capture.File());
    CJsonEventSink sink(out);
    // One sink and one record serve the whole input, since the throttling depends on earlier
    // events.
    ProgressSeen seen;
    // The input is tested only between events, so the last event may ask for more bytes than are
    // left.
    for (int i = 0; i < kMaxEvents && !in.Empty(); ++i) {
        OneEvent(in, sink, capture, seen);
    }
    return 0;
}
