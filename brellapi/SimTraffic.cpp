#include "brellapi/SimTraffic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace brellsim {

uint32_t FrameBits(const TCanMsg& msg) {
    const bool ext = (msg.Flags & CanMsgExtended) != 0;
    const bool remote = (msg.Flags & CanMsgRemote) != 0;
    uint32_t dlc = msg.Flags & CanMsgDlcMask;
    const uint32_t dataBits = remote ? 0 : 8 * (dlc > 8 ? 8 : dlc);
    const uint32_t stuffable = (ext ? 54 : 34) + dataBits;
    return (ext ? 67 : 47) + dataBits + stuffable / 24;
}

TCanMsg MakeFrame(uint32_t id, bool extended, bool remote, uint8_t dlc, const uint8_t* data) {
    TCanMsg m{};
    m.Id = id;
    m.Flags = (dlc & CanMsgDlcMask) | (remote ? CanMsgRemote : 0) | (extended ? CanMsgExtended : 0);
    if (data && !remote)
        std::memcpy(m.Data, data, dlc > 8 ? 8 : dlc);
    return m;
}

namespace {

constexpr int64_t Ms = 1'000'000;
constexpr double Pi = 3.14159265358979323846;

// ---------------------------------------------------------------------------

class VehicleSource final : public TrafficSource {
public:
    VehicleSource() {
        // id, extended, period, first send (spread so they do not all collide)
        FSignals = {
            {0x0C0, false, 10 * Ms, 0},            // engine speed
            {0x0D0, false, 20 * Ms, 1 * Ms},       // vehicle speed
            {0x0E0, false, 20 * Ms, 2 * Ms},       // pedal position
            {0x2A0, false, 100 * Ms, 3 * Ms},      // indicators and doors
            {0x3C0, false, 1000 * Ms, 4 * Ms},     // coolant temperature
            {0x18FF0100, true, 50 * Ms, 5 * Ms},   // rolling counter
            {0x18FEC100, true, 1000 * Ms, 6 * Ms}, // odometer
            {0x3C1, false, 5000 * Ms, 7 * Ms},     // remote request for the coolant frame
        };
    }

    void Due(int64_t nowNs, std::vector<TimedFrame>& out) override {
        for (Signal& s : FSignals) {
            while (s.next <= nowNs) {
                out.push_back({s.next, Build(s, s.next)});
                s.next += s.period;
            }
        }
    }

    void Transmitted(const TCanMsg& msg, int64_t endNs, std::vector<TimedFrame>& out) override {
        // OBD-II, service 01 (current data), single frame requests.
        if ((msg.Flags & (CanMsgExtended | CanMsgRemote)) || (msg.Id != 0x7DF && msg.Id != 0x7E0))
            return;
        if ((msg.Flags & CanMsgDlcMask) < 3 || msg.Data[0] < 2 || msg.Data[1] != 0x01)
            return;
        const VehicleValues v = VehicleAt(static_cast<double>(endNs) / 1e9);
        uint8_t d[8] = {0, 0x41, msg.Data[2], 0x55, 0x55, 0x55, 0x55, 0x55};
        switch (msg.Data[2]) {
        case 0x00: // supported PIDs 01..20: 05, 0C, 0D
            d[0] = 6, d[3] = 0x08, d[4] = 0x18, d[5] = 0x00, d[6] = 0x00;
            break;
        case 0x05: // coolant: A - 40 degrees C
            d[0] = 3, d[3] = static_cast<uint8_t>(v.coolantC + 40);
            break;
        case 0x0C: { // engine speed: (256 A + B) / 4 rpm
            const uint32_t q = v.engineRpm * 4;
            d[0] = 4, d[3] = static_cast<uint8_t>(q >> 8), d[4] = static_cast<uint8_t>(q);
            break;
        }
        case 0x0D: // vehicle speed: A km/h
            d[0] = 3, d[3] = static_cast<uint8_t>(v.speedCentiKmh / 100);
            break;
        default:
            return; // unsupported PIDs stay unanswered, as with a real control unit
        }
        out.push_back({endNs + 2 * Ms, MakeFrame(0x7E8, false, false, 8, d)});
    }

private:
    struct Signal {
        uint32_t id;
        bool extended;
        int64_t period;
        int64_t next;
        uint8_t counter = 0;
    };

    TCanMsg Build(Signal& s, int64_t atNs) {
        const VehicleValues v = VehicleAt(static_cast<double>(atNs) / 1e9);
        uint8_t d[8] = {};
        switch (s.id) {
        case 0x0C0:
            d[0] = static_cast<uint8_t>(v.engineRpm >> 8), d[1] = static_cast<uint8_t>(v.engineRpm);
            return MakeFrame(s.id, false, false, 2, d);
        case 0x0D0:
            d[0] = static_cast<uint8_t>(v.speedCentiKmh >> 8), d[1] = static_cast<uint8_t>(v.speedCentiKmh);
            return MakeFrame(s.id, false, false, 2, d);
        case 0x0E0:
            d[0] = v.pedalPercent;
            return MakeFrame(s.id, false, false, 1, d);
        case 0x2A0:
            d[0] = v.indicatorBits, d[1] = v.doorBits;
            return MakeFrame(s.id, false, false, 2, d);
        case 0x3C0:
            d[0] = static_cast<uint8_t>(v.coolantC + 40);
            return MakeFrame(s.id, false, false, 1, d);
        case 0x18FF0100:
            d[0] = s.counter++, d[1] = static_cast<uint8_t>(d[0] ^ 0xFF);
            return MakeFrame(s.id, true, false, 2, d);
        case 0x18FEC100: {
            // Distance driven in metres, little-endian: integral of the speed.
            FOdometerM += static_cast<double>(v.speedCentiKmh) / 100.0 / 3.6 * 1.0;
            const auto m = static_cast<uint32_t>(FOdometerM);
            d[0] = static_cast<uint8_t>(m), d[1] = static_cast<uint8_t>(m >> 8);
            d[2] = static_cast<uint8_t>(m >> 16), d[3] = static_cast<uint8_t>(m >> 24);
            return MakeFrame(s.id, true, false, 4, d);
        }
        default:
            return MakeFrame(s.id, false, true, 1);
        }
    }

    std::vector<Signal> FSignals;
    double FOdometerM = 0;
};

// ---------------------------------------------------------------------------

class ReplaySource final : public TrafficSource {
public:
    explicit ReplaySource(std::vector<TimedFrame> frames, int64_t loopNs)
        : FFrames(std::move(frames)), FLoopNs(loopNs) {}

    void Due(int64_t nowNs, std::vector<TimedFrame>& out) override {
        while (FBaseNs + FFrames[FNext].readyNs <= nowNs) {
            out.push_back({FBaseNs + FFrames[FNext].readyNs, FFrames[FNext].msg});
            if (++FNext == FFrames.size()) {
                FNext = 0;
                FBaseNs += FLoopNs;
            }
        }
    }

private:
    std::vector<TimedFrame> FFrames; // readyNs relative to the first frame
    int64_t FLoopNs;
    int64_t FBaseNs = 0;
    std::size_t FNext = 0;
};

// ---------------------------------------------------------------------------

class LoadSource final : public TrafficSource {
public:
    LoadSource(uint32_t id, bool extended, uint8_t dlc)
        : FId(id), FExtended(extended), FDlc(dlc > 8 ? 8 : dlc) {}
    void Due(int64_t, std::vector<TimedFrame>&) override {}
    bool FillsBus() const override { return true; }
    TCanMsg NextFill() override {
        uint8_t d[8];
        for (int i = 0; i < 8; ++i)
            d[i] = static_cast<uint8_t>(FCount >> (8 * (i % 4)));
        ++FCount;
        return MakeFrame(FId, FExtended, false, FDlc, d);
    }

private:
    uint32_t FId;
    bool FExtended;
    uint8_t FDlc;
    uint32_t FCount = 0;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ParseCandumpLine(const std::string& line, int64_t& timeUs, TCanMsg& msg) {
    // (1717547797.692310) can0 0C1#00000000
    const std::size_t open = line.find('(');
    const std::size_t close = line.find(')', open);
    if (open == std::string::npos || close == std::string::npos)
        return false;
    const std::string stamp = line.substr(open + 1, close - open - 1);
    const std::size_t dot = stamp.find('.');
    if (dot == std::string::npos)
        return false;
    char* end = nullptr;
    const long long sec = std::strtoll(stamp.c_str(), &end, 10);
    if (end != stamp.c_str() + dot)
        return false;
    std::string frac = stamp.substr(dot + 1);
    frac = (frac + "000000").substr(0, 6);
    const long long usec = std::strtoll(frac.c_str(), &end, 10);
    if (*end != '\0')
        return false;
    timeUs = sec * 1'000'000 + usec;

    const std::size_t hash = line.find('#', close);
    if (hash == std::string::npos || (hash + 1 < line.size() && line[hash + 1] == '#'))
        return false; // no frame, or a CAN FD frame
    std::size_t idStart = line.find_last_of(" \t", hash);
    idStart = idStart == std::string::npos ? close + 1 : idStart + 1;
    const std::string idText = line.substr(idStart, hash - idStart);
    if (idText.empty() || idText.size() > 8)
        return false;
    uint32_t id = 0;
    for (char c : idText) {
        const int h = HexValue(c);
        if (h < 0)
            return false;
        id = (id << 4) | static_cast<uint32_t>(h);
    }
    const bool extended = idText.size() == 8;
    std::string rest = line.substr(hash + 1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\n'))
        rest.pop_back();
    if (!rest.empty() && (rest[0] == 'R' || rest[0] == 'r')) {
        const uint8_t dlc = rest.size() > 1 && HexValue(rest[1]) >= 0 && HexValue(rest[1]) <= 8
                                ? static_cast<uint8_t>(HexValue(rest[1]))
                                : 0;
        msg = MakeFrame(id & (extended ? 0x1FFFFFFFu : 0x7FFu), extended, true, dlc);
        return true;
    }
    uint8_t data[8] = {};
    std::size_t n = 0;
    for (std::size_t i = 0; i < rest.size();) {
        if (rest[i] == '.') { // optional byte separators
            ++i;
            continue;
        }
        if (i + 1 >= rest.size() || n == 8)
            return false;
        const int hi = HexValue(rest[i]), lo = HexValue(rest[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        data[n++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    msg = MakeFrame(id & (extended ? 0x1FFFFFFFu : 0x7FFu), extended, false, static_cast<uint8_t>(n), data);
    return true;
}

std::unique_ptr<TrafficSource> MakeVehicleSource() {
    return std::make_unique<VehicleSource>();
}

std::unique_ptr<TrafficSource> MakeReplaySource(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return nullptr;
    std::vector<TimedFrame> frames;
    std::string line;
    int64_t first = 0, last = 0;
    while (std::getline(in, line)) {
        int64_t t;
        TCanMsg m;
        if (!ParseCandumpLine(line, t, m))
            continue;
        if (frames.empty())
            first = t;
        if (t < last) // a log that steps back in time keeps its order
            t = last;
        last = t;
        frames.push_back({(t - first) * 1000, m});
    }
    if (frames.empty())
        return nullptr;
    // The loop starts again one mean frame spacing after the last frame.
    const int64_t span = frames.back().readyNs;
    const int64_t gap = frames.size() > 1 ? span / static_cast<int64_t>(frames.size() - 1) : Ms;
    return std::make_unique<ReplaySource>(std::move(frames), span + (gap > 0 ? gap : Ms));
}

std::unique_ptr<TrafficSource> MakeLoadSource(uint32_t id, bool extended, uint8_t dlc) {
    return std::make_unique<LoadSource>(id, extended, dlc);
}

VehicleValues VehicleAt(double t) {
    VehicleValues v{};
    // A 40-second drive cycle: pull away, cruise, slow down, idle.
    const double phase = std::fmod(t, 40.0) / 40.0;
    const double load = 0.5 - 0.5 * std::cos(2 * Pi * phase); // 0..1..0
    v.engineRpm = static_cast<uint32_t>(800 + 2700 * load + 150 * std::sin(2 * Pi * t / 3.0) * load);
    v.speedCentiKmh = static_cast<uint32_t>(12000 * load * load);
    v.pedalPercent = static_cast<uint8_t>(std::lround(100 * std::max(0.0, std::sin(2 * Pi * phase))));
    // Warms up from 20 to 90 degrees C within two minutes.
    v.coolantC = static_cast<int32_t>(90 - 70 * std::exp(-t / 40.0));
    const bool blink = std::fmod(t, 0.8) < 0.4;
    const double cycle = std::fmod(t, 40.0);
    if (cycle >= 8 && cycle < 12)
        v.indicatorBits = blink ? 0x01 : 0;
    else if (cycle >= 28 && cycle < 32)
        v.indicatorBits = blink ? 0x02 : 0;
    // Driver's door open while standing at the start of each cycle.
    v.doorBits = cycle < 2.0 ? 0x01 : 0;
    return v;
}

} // namespace brellsim
