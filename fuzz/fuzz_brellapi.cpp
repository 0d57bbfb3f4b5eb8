// The adapter library through its C entry points, as an application calls
// them: init, options and open strings, its configuration file and a replay
// log. Every call returns; opened, the replay delivers only sound frames,
// classic or CAN FD, through either receive call.
// Input: init, options, open string, brellapi.ini and the log, separated by
// NUL bytes.

#include "brellapi/brellapi.h"
#include "fuzz/FrameChecks.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Parts(const uint8_t* data, size_t size, std::size_t count) {
    std::vector<std::string> parts(count);
    std::size_t k = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && k + 1 < count)
            ++k;
        else
            parts[k] += char(data[i]);
    }
    return parts;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The configuration may name only the replay log beside it: no real bus, no
// other file (a device would block the run), and no stalled worker.
std::string Confined(const std::string& ini) {
    std::string out;
    std::size_t pos = 0;
    while (pos < ini.size()) {
        std::size_t end = ini.find('\n', pos);
        if (end == std::string::npos)
            end = ini.size();
        const std::string line = ini.substr(pos, end - pos);
        const std::string lower = Lower(line);
        if (lower.find("replayfile") == std::string::npos && lower.find("device") == std::string::npos &&
            lower.find("interface") == std::string::npos && lower.find("stall") == std::string::npos) {
            out += line + "\n";
            if (line.find('[') != std::string::npos)
                out += "ReplayFile=replay.log\n";
        }
        pos = end + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const std::vector<std::string> parts = Parts(data, size, 5);
    const std::string ini = Confined(parts[3]);
    const std::string lowerIni = Lower(ini);
    if (lowerIni.find("socketcan") != std::string::npos || lowerIni.find("slcan") != std::string::npos)
        return 0;
    const QString iniPath = dir.filePath(QStringLiteral("brellapi.ini"));
    for (const auto& [path, text] :
         {std::pair{iniPath, ini}, {dir.filePath(QStringLiteral("replay.log")), parts[4]}}) {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(text.data(), qint64(text.size())) == qint64(text.size()));
    }

    // Its lines for the user in either language, the corpus as it is.
    CanSetNoticeLanguage(size % 2 ? "en" : "de");
    const std::string init = parts[0] + ";CfgFile=" + iniPath.toStdString();
    if (CanInitDriver(init.c_str()) == 0) {
        CanSetOptions(parts[1].c_str());
        // A classic bus, or an FD bus at 4 or 8 Mbit/s (or what brellapi.ini says).
        const uint32_t dataKbits = uint32_t(parts[2].size() % 4) * 4000;
        if (dataKbits < 12000)
            FUZZ_CHECK(CanSetFdSpeed(0, 1000, dataKbits) == 0);
        if (CanDeviceOpen(0, parts[2].c_str()) == 0) {
            CanSetSpeed(0, 1000);
            CanSetMode(0, 1, 0xFFFF);
            // Frames as a careless caller fills them: a length FD frames lack,
            // a remote FD frame, a classic frame with FD bits and 9 bytes.
            TCanFdMsg out[3] = {};
            out[0].Id = 0xFFFFFFFF, out[0].Flags = CanMsgFd | CanMsgBrs | 0x0F, out[0].Length = 13;
            out[1].Id = 0x123, out[1].Flags = CanMsgFd | CanMsgRemote, out[1].Length = 200;
            out[2].Id = 0x7FF, out[2].Flags = CanMsgBrs | CanMsgEsi | 0x8000, out[2].Length = 9;
            const int32_t sent = CanTransmitFd(0, out, 3);
            FUZZ_CHECK(sent == 0 || sent == -2 || sent == -3 || sent == -4);
            TCanMsg frames[64];
            TCanFdMsg fdFrames[64];
            for (int round = 0; round < 3; ++round) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const int32_t n = CanReceive(0, frames, 64);
                FUZZ_CHECK(n >= -1 && n <= 64);
                for (int32_t i = 0; i < n; ++i) {
                    FUZZ_CHECK((frames[i].Flags & CanMsgDlcMask) <= 8);
                    FUZZ_CHECK(frames[i].Id <= ((frames[i].Flags & CanMsgExtended) ? 0x1FFFFFFFu : 0x7FFu));
                }
                const int32_t fd = CanReceiveFd(0, fdFrames, 64);
                FUZZ_CHECK(fd >= 0 && fd <= 64);
                for (int32_t i = 0; i < fd; ++i)
                    FUZZ_CHECK(fuzz::SoundRecord(fdFrames[i]));
            }
            CanDeviceClose(0);
        }
        char notice[256];
        while (CanTakeNotice(notice, sizeof notice) > 0) {
        }
    }
    CanDownDriver();
    return 0;
}
