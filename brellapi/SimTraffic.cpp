#include "brellapi/SimTraffic.h"

#include "candump/CandumpLine.h"
#include "frames/LibraryRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>

namespace brellsim {

TCanFdMsg MakeFrame(uint32_t id, bool extended, bool remote, uint8_t dlc, const uint8_t* data) {
    return MakeFdFrame(id, (remote ? CanMsgRemote : 0u) | (extended ? CanMsgExtended : 0u), dlc > 8 ? 8 : dlc,
                       remote ? nullptr : data);
}

namespace {

constexpr int64_t Ms = 1'000'000;
constexpr double Pi = 3.14159265358979323846;

// ---------------------------------------------------------------------------

class VehicleSource final : public TrafficSource {
public:
    explicit VehicleSource(bool fd) {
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
        if (!fd)
            return;
        // On a CAN FD bus: frames of 12 to 64 bytes, with and without bit rate switch.
        FSignals.insert(FSignals.end(), {
                                            {0x180, false, 20 * Ms, 8 * Ms},       // wheel speeds, 12 bytes
                                            {0x1C0, false, 50 * Ms, 9 * Ms},       // battery, 16 bytes
                                            {0x300, false, 100 * Ms, 11 * Ms},     // cell voltages, 24 bytes
                                            {0x310, false, 1000 * Ms, 12 * Ms},    // identity, 48 bytes
                                            {0x18FF0200, true, 100 * Ms, 13 * Ms}, // status block, 64 bytes
                                        });
    }

    void Due(int64_t nowNs, std::vector<TimedFrame>& out) override {
        // Goes signal by signal, so the output is not in time order across signals: at 20 ms the
        // frames of 0x0C0 for 0, 10 and 20 ms come before that of 0x0D0 for 1 ms. The caller has
        // to sort.
        for (Signal& s : FSignals) {
            while (s.Next <= nowNs) {
                out.push_back({s.Next, Build(s, s.Next)});
                // Stepping from the planned time, not from nowNs, keeps the period exact however
                // late the call is.
                s.Next += s.Period;
            }
        }
    }

    void Transmitted(const TCanFdMsg& msg, int64_t endNs, std::vector<TimedFrame>& out) override {
        // OBD-II, service 01 (current data), single frame requests.
        if ((msg.Flags & (CanMsgExtended | CanMsgRemote | CanMsgFd)) || (msg.Id != 0x7DF && msg.Id != 0x7E0))
            return;
        if (msg.Length < 3 || msg.Data[0] < 2 || msg.Data[1] != 0x01)
            return;
        const VehicleValues v = VehicleAt(static_cast<double>(endNs) / 1e9);
        uint8_t d[8] = {0, 0x41, msg.Data[2], 0x55, 0x55, 0x55, 0x55, 0x55};
        switch (msg.Data[2]) {
        case 0x00: // supported PIDs 01..20: 05, 0C, 0D
            d[0] = 6, d[3] = 0x08, d[4] = 0x18, d[5] = 0x00, d[6] = 0x00;
            break;
        case 0x05: // coolant: A - 40 degrees C
            d[0] = 3, d[3] = static_cast<uint8_t>(v.CoolantC + 40);
            break;
        case 0x0C: { // engine speed: (256 A + B) / 4 rpm
            const uint32_t q = v.EngineRpm * 4;
            d[0] = 4, d[3] = static_cast<uint8_t>(q >> 8), d[4] = static_cast<uint8_t>(q);
            break;
        }
        case 0x0D: // vehicle speed: A km/h
            d[0] = 3, d[3] = static_cast<uint8_t>(v.SpeedCentiKmh / 100);
            break;
        default:
            return; // unsupported PIDs stay unanswered, as with a real control unit
        }
        out.push_back({endNs + 2 * Ms, MakeFrame(0x7E8, false, false, 8, d)});
    }

private:
    struct Signal {
        uint32_t Id;
        bool Extended;
        int64_t Period;
        int64_t Next;
        uint8_t Counter = 0;
    };

    TCanFdMsg Build(Signal& s, int64_t atNs) {
        const VehicleValues v = VehicleAt(static_cast<double>(atNs) / 1e9);
        uint8_t d[8] = {};
        switch (s.Id) {
        case 0x0C0:
            d[0] = static_cast<uint8_t>(v.EngineRpm >> 8), d[1] = static_cast<uint8_t>(v.EngineRpm);
            return MakeFrame(s.Id, false, false, 2, d);
        case 0x0D0:
            d[0] = static_cast<uint8_t>(v.SpeedCentiKmh >> 8), d[1] = static_cast<uint8_t>(v.SpeedCentiKmh);
            return MakeFrame(s.Id, false, false, 2, d);
        case 0x0E0:
            d[0] = v.PedalPercent;
            return MakeFrame(s.Id, false, false, 1, d);
        case 0x2A0:
            d[0] = v.IndicatorBits, d[1] = v.DoorBits;
            return MakeFrame(s.Id, false, false, 2, d);
        case 0x3C0:
            d[0] = static_cast<uint8_t>(v.CoolantC + 40);
            return MakeFrame(s.Id, false, false, 1, d);
        case 0x18FF0100:
            d[0] = s.Counter++, d[1] = static_cast<uint8_t>(d[0] ^ 0xFF);
            return MakeFrame(s.Id, true, false, 2, d);
        case 0x18FEC100: {
            // Distance driven in metres, little-endian: integral of the speed.
            FOdometerM += static_cast<double>(v.SpeedCentiKmh) / 100.0 / 3.6 * 1.0;
            const auto m = static_cast<uint32_t>(FOdometerM);
            d[0] = static_cast<uint8_t>(m), d[1] = static_cast<uint8_t>(m >> 8);
            d[2] = static_cast<uint8_t>(m >> 16), d[3] = static_cast<uint8_t>(m >> 24);
            return MakeFrame(s.Id, true, false, 4, d);
        }
        case 0x3C1:
            return MakeFrame(s.Id, false, true, 1);
        default:
            return BuildFd(s, v, atNs);
        }
    }

    TCanFdMsg BuildFd(Signal& s, const VehicleValues& v, int64_t atNs) {
        uint8_t d[64] = {};
        const auto big16 = [&d](int at, uint32_t value) {
            d[at] = static_cast<uint8_t>(value >> 8), d[at + 1] = static_cast<uint8_t>(value);
        };
        const double t = static_cast<double>(atNs) / 1e9;
        switch (s.Id) {
        case 0x180: // wheel speeds front left, front right, rear left, rear right in 0.01 km/h
            for (int w = 0; w < 4; ++w)
                big16(2 * w, v.SpeedCentiKmh);
            d[8] = s.Counter++;
            d[9] = v.PedalPercent;
            return MakeFdFrame(s.Id, CanMsgFd | CanMsgBrs, 12, d);
        case 0x1C0: { // battery: 0.01 V, 0.1 A (signed), state of charge %, temperature + 40
            const double load = std::min(1.0, std::max(0.0, (v.EngineRpm - 800.0) / 2800.0));
            big16(0, static_cast<uint32_t>(1250 + 150 * load));
            big16(2, static_cast<uint16_t>(static_cast<int16_t>(std::lround(300 * load - 50))));
            d[4] = static_cast<uint8_t>(80 + 10 * std::sin(2 * Pi * t / 600.0));
            d[5] = static_cast<uint8_t>(v.CoolantC / 3 + 40);
            return MakeFdFrame(s.Id, CanMsgFd, 16, d);
        }
        case 0x300: // twelve cell voltages in mV, little-endian
            for (int c = 0; c < 12; ++c) {
                const auto mv = static_cast<uint32_t>(3700 + 200 * std::sin(2 * Pi * (t / 40.0 + c / 12.0)));
                d[2 * c] = static_cast<uint8_t>(mv), d[2 * c + 1] = static_cast<uint8_t>(mv >> 8);
            }
            return MakeFdFrame(s.Id, CanMsgFd | CanMsgBrs, 24, d);
        case 0x310: { // identity in ASCII, and the distance driven in metres, little-endian
            static constexpr char Vin[] = "QRV0SIMULATED0001";
            std::memcpy(d, Vin, sizeof Vin - 1);
            const auto m = static_cast<uint32_t>(FOdometerM);
            for (int i = 0; i < 4; ++i)
                d[44 + i] = static_cast<uint8_t>(m >> (8 * i));
            return MakeFdFrame(s.Id, CanMsgFd, 48, d);
        }
        default: { // 0x18FF0200: counter, its complement, engine and vehicle speed, a checksum
            d[0] = s.Counter++, d[1] = static_cast<uint8_t>(d[0] ^ 0xFF);
            for (int i = 2; i < 63; ++i)
                d[i] = static_cast<uint8_t>(i);
            big16(40, v.EngineRpm);
            big16(42, v.SpeedCentiKmh);
            unsigned sum = 0;
            for (int i = 0; i < 63; ++i)
                sum += d[i];
            d[63] = static_cast<uint8_t>(sum);
            return MakeFdFrame(s.Id, CanMsgFd | CanMsgBrs | CanMsgExtended, 64, d);
        }
        }
    }

    std::vector<Signal> FSignals;
    double FOdometerM = 0;
};

// ---------------------------------------------------------------------------

class ReplaySource final : public TrafficSource {
public:
    // frames must not be empty and loopNs must exceed the last ReadyNs, otherwise Due would index
    // past the end or lose its ascending order. ReadReplayLog ensures both.
    explicit ReplaySource(std::vector<TimedFrame> frames, int64_t loopNs)
        : FFrames(std::move(frames)), FLoopNs(loopNs) {}

    void Due(int64_t nowNs, std::vector<TimedFrame>& out) override {
        std::size_t produced = 0;
        while (FBaseNs + FFrames[FNext].ReadyNs <= nowNs) {
            // Frames already handed out remain in out; only the overdue ones after them are
            // skipped.
            if (produced == MaxReplayFramesPerCall) {
                SkipTo(nowNs);
                return;
            }
            out.push_back({FBaseNs + FFrames[FNext].ReadyNs, FFrames[FNext].Msg});
            ++produced;
            if (++FNext == FFrames.size()) {
                FNext = 0;
                FBaseNs += FLoopNs;
            }
        }
    }

private:
    // Far behind (a dense log, a stalled caller): the bus could not carry
    // what is overdue anyway, so go on with the first frame still to come.
    void SkipTo(int64_t nowNs) {
        // The division drops the started loop: with a loop of 5 s, a base of 0 and nowNs at 12 s,
        // the base becomes 10 s and the search looks for the first frame later than 2 s.
        FBaseNs += (nowNs - FBaseNs) / FLoopNs * FLoopNs;
        const auto later = std::upper_bound(FFrames.begin(), FFrames.end(), nowNs - FBaseNs,
                                            [](int64_t t, const TimedFrame& f) { return t < f.ReadyNs; });
        FNext = static_cast<std::size_t>(later - FFrames.begin());
        // Nothing is left in this loop, so the first frame of the next one is due next.
        if (FNext == FFrames.size()) {
            FNext = 0;
            FBaseNs += FLoopNs;
        }
    }

    std::vector<TimedFrame> FFrames; // readyNs relative to the first frame, ascending
    int64_t FLoopNs;
    int64_t FBaseNs = 0;
    std::size_t FNext = 0;
};

// ---------------------------------------------------------------------------

class LoadSource final : public TrafficSource {
public:
    LoadSource(uint32_t id, bool extended, uint8_t dlc, bool fd, bool brs)
        : FId(id),
          FFlags((extended ? CanMsgExtended : 0u) | (fd ? CanMsgFd : 0u) | (fd && brs ? CanMsgBrs : 0u)),
          FLength(frames::LengthOfCode(dlc, fd)) {
        Build();
    }
    void Due(int64_t, std::vector<TimedFrame>&) override {}
    bool FillsBus() const override { return true; }
    const TCanFdMsg& PeekFill() override { return FNext; }
    void TakeFill() override {
        ++FCount;
        Build();
    }

private:
    void Build() {
        uint8_t d[64];
        for (int i = 0; i < 64; ++i)
            d[i] = static_cast<uint8_t>(FCount >> (8 * (i % 4)));
        FNext = MakeFdFrame(FId, FFlags, FLength, d);
    }

    uint32_t FId;
    uint32_t FFlags;
    uint8_t FLength;
    uint32_t FCount = 0;
    TCanFdMsg FNext{};
};

} // namespace

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::unique_ptr<TrafficSource> MakeVehicleSource(bool fd) {
    return std::make_unique<VehicleSource>(fd);
}

std::unique_ptr<TrafficSource> ReadReplayLog(std::istream& in, const std::string& name,
                                             std::vector<std::string>* problems, bool fdBus,
                                             std::size_t* fdSkipped) {
    std::vector<TimedFrame> frames;
    std::string line;
    std::size_t lineNo = 0;
    std::size_t skipped = 0, firstSkipped = 0;
    std::size_t badTimes = 0, firstBadTime = 0;
    std::size_t longPauses = 0, firstLongPause = 0;
    std::size_t fdFrames = 0, firstFd = 0;
    int64_t previousUs = 0, readyNs = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        TCanFrame frame;
        const candump::TLine kind = candump::ParseLine(line, frame);
        const int64_t t = frame.TimeUs;
        const TCanFdMsg m = frames::ToCanFdMsg(frame);
        if (kind == candump::TLine::BadTime) {
            if (badTimes++ == 0)
                firstBadTime = lineNo;
            continue;
        }
        if (kind != candump::TLine::Frame) { // error frames too
            if (std::any_of(line.begin(), line.end(), [](char c) { return !IsBlank(c); }) && skipped++ == 0)
                firstSkipped = lineNo;
            continue;
        }
        if (IsFd(m) && !fdBus) { // a classic bus cannot carry them
            if (fdFrames++ == 0)
                firstFd = lineNo;
            continue;
        }
        // Spacing from the line before: a step back keeps the order, and a
        // long pause (or a wrong digit in one stamp) is shortened, so no
        // stamp can keep the rest of the log waiting.
        if (!frames.empty()) {
            int64_t gapNs = t > previousUs ? (t - previousUs) * 1000 : 0;
            if (gapNs > MaxReplayPauseNs) {
                gapNs = MaxReplayPauseNs;
                if (longPauses++ == 0)
                    firstLongPause = lineNo;
            }
            readyNs = std::min(readyNs + gapNs, MaxReplaySpanNs);
        }
        previousUs = t;
        frames.push_back({readyNs, Normalized(m)}); // the library hands out classic DLCs of 0..8
    }
    if (problems) {
        const auto report = [&](std::size_t count, std::size_t first, const char* what) {
            if (count)
                problems->push_back(name + ": " + std::to_string(count) + what + std::to_string(first) + ")");
        };
        report(badTimes, firstBadTime, " line(s) with an impossible time stamp skipped (first: line ");
        report(skipped, firstSkipped, " line(s) without a CAN frame skipped (first: line ");
        report(longPauses, firstLongPause, " pause(s) longer than 10 s shortened to 10 s (first: line ");
        report(fdFrames, firstFd, " CAN FD frame(s) skipped, the bus is a classic one (first: line ");
        if (frames.empty())
            problems->push_back(name + ": no CAN frame to replay");
    }
    if (fdSkipped)
        *fdSkipped = fdFrames;
    if (frames.empty())
        return nullptr;
    // The loop starts again one mean frame spacing after the last frame, but
    // never sooner than MinReplayLoopNs after the first.
    const int64_t span = frames.back().ReadyNs;
    const int64_t gap = frames.size() > 1 ? span / static_cast<int64_t>(frames.size() - 1) : Ms;
    const int64_t loop = std::max(span + (gap > 0 ? gap : Ms), MinReplayLoopNs);
    return std::make_unique<ReplaySource>(std::move(frames), loop);
}

std::unique_ptr<TrafficSource> MakeReplaySource(const std::string& path, std::vector<std::string>* problems,
                                                bool fdBus, std::size_t* fdSkipped) {
    std::ifstream in(path);
    if (!in) {
        if (problems)
            problems->push_back(path + ": cannot be read");
        return nullptr;
    }
    return ReadReplayLog(in, path, problems, fdBus, fdSkipped);
}

std::unique_ptr<TrafficSource> MakeLoadSource(uint32_t id, bool extended, uint8_t dlc, bool fd, bool brs) {
    return std::make_unique<LoadSource>(id, extended, dlc, fd, brs);
}

// Depends on t alone and keeps no state, so it can be asked for any moment and in any order.
VehicleValues VehicleAt(double t) {
    VehicleValues v{};
    // A 40-second drive cycle: pull away, cruise, slow down, idle.
    const double phase = std::fmod(t, 40.0) / 40.0;
    // Load is 0 at the start of the cycle, 0.5 after 10 s and 1 after 20 s. Speed goes with its
    // square, so these give 0, 30 and 120 km/h.
    const double load = 0.5 - 0.5 * std::cos(2 * Pi * phase); // 0..1..0
    v.EngineRpm = static_cast<uint32_t>(800 + 2700 * load + 150 * std::sin(2 * Pi * t / 3.0) * load);
    v.SpeedCentiKmh = static_cast<uint32_t>(12000 * load * load);
    // Follows the first half of a sine: 100 percent at 10 s, then 0 from 20 s to the end of the
    // cycle.
    v.PedalPercent = static_cast<uint8_t>(std::lround(100 * std::max(0.0, std::sin(2 * Pi * phase))));
    // Warms up from 20 to 90 degrees C within two minutes.
    v.CoolantC = static_cast<int32_t>(90 - 70 * std::exp(-t / 40.0));
    // On for 0.4 s and off for 0.4 s; it shows only inside the two windows below.
    const bool blink = std::fmod(t, 0.8) < 0.4;
    const double cycle = std::fmod(t, 40.0);
    if (cycle >= 8 && cycle < 12)
        v.IndicatorBits = blink ? 0x01 : 0;
    else if (cycle >= 28 && cycle < 32)
        v.IndicatorBits = blink ? 0x02 : 0;
    // Driver's door open while standing at the start of each cycle.
    v.DoorBits = cycle < 2.0 ? 0x01 : 0;
    return v;
}

} // namespace brellsim
