/* C interface of the Brell-CAN adapter library.
 *
 * The application loads a library with these entry points at run time and
 * resolves them by name; any implementation that builds against this header
 * can take the place of the stand-in library in this folder. */
#ifndef BRELLAPI_H
#define BRELLAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define BRELLAPI_EXPORT __attribute__((visibility("default")))
#else
#define BRELLAPI_EXPORT
#endif

/* Flags of TCanMsg */
#define CanMsgDlcMask 0x0F
#define CanMsgRemote 0x40
#define CanMsgExtended 0x80

#pragma pack(push, 1)
typedef struct TCanMsg {
    uint32_t Id;
    uint32_t Flags; /* bits 0..3 DLC, 0x40 remote, 0x80 extended */
    uint8_t Data[8];
    uint32_t TimeSec;
    uint32_t TimeUSec;
} TCanMsg;
#pragma pack(pop)

typedef TCanMsg* PCanMsg;

/* A frame of up to 64 bytes, classic or CAN FD, for the entry points that
 * end in Fd. Flags: 0x40 remote (classic frames only), 0x80 extended, and
 * for CAN FD frames CanMsgFd, with CanMsgBrs when the data phase goes at the
 * data bit rate and CanMsgEsi when the sender was error passive. Bits 0..3
 * hold the data length code as on the bus (received frames; on transmission
 * it follows from Length and is not read); other bits are 0.
 * Length: the data bytes, 0..8 for a classic frame, and for an FD frame also
 * 12, 16, 20, 24, 32, 48 or 64; a remote frame's Length is the length it
 * asks for, and it carries no data. Data past Length is 0. Times as in
 * TCanMsg. */
#define CanMsgFd 0x100
#define CanMsgBrs 0x200
#define CanMsgEsi 0x400

#pragma pack(push, 1)
typedef struct TCanFdMsg {
    uint32_t Id;
    uint32_t Flags;
    uint8_t Length;
    uint8_t Reserved[3];
    uint8_t Data[64];
    uint32_t TimeSec;
    uint32_t TimeUSec;
} TCanFdMsg;
#pragma pack(pop)

/* Status record as the status callback receives it: driver state in byte 0,
 * CAN state in byte 4, FIFO state in byte 5. */
#pragma pack(push, 1)
typedef struct TBrellDeviceStatusRecord {
    uint8_t DriverState;
    uint8_t Reserved1[3];
    uint8_t CanState;
    uint8_t FifoState;
    uint8_t Reserved2[2];
} TBrellDeviceStatusRecord;
#pragma pack(pop)

/* DriverState codes. From BrellDrvOnline on the adapter is open; a state
 * falling below it means the adapter is gone. */
enum {
    BrellDrvNotLoaded = 0,
    BrellDrvNotInitialised = 1,
    BrellDrvLoaded = 2,     /* library initialised, no adapter open */
    BrellDrvPortFailed = 3, /* adapter could not be opened or was lost */
    BrellDrvInitialising = 4,
    BrellDrvOnline = 6, /* adapter open, bus stopped */
    BrellDrvRunning = 8 /* bus started */
};

/* CanState codes. */
enum {
    BrellCanOk = 0,
    BrellCanError = 1,
    BrellCanErrorWarning = 2,
    BrellCanErrorPassive = 3,
    BrellCanBusOff = 4,
    BrellCanUnknownError = 5
};

/* FifoState bits. The overrun bit is set (and reported by a status event)
 * when the receive FIFO had to drop a frame, and cleared (reported again)
 * once the FIFO has been emptied. */
#define BrellFifoOverrun 0x01

/* CanGet object (sub index 0): uint32, frames dropped because the receive
 * FIFO was full since CanInitDriver. Libraries that cannot tell return -1. */
#define BRELL_OBJ_RX_FIFO_LOST 0x0001

#ifdef __cplusplus
static_assert(sizeof(TCanMsg) == 24, "TCanMsg is a fixed 24-byte record");
static_assert(sizeof(TCanFdMsg) == 84, "TCanFdMsg is a fixed 84-byte record");
static_assert(sizeof(TBrellDeviceStatusRecord) == 8, "status record layout");
#endif

typedef void (*TCanPnPEventCallback)(uint32_t index, int32_t status);
typedef void (*TCanStatusEventCallback)(uint32_t index, const void* status);
typedef void (*TCanRxEventCallback)(uint32_t index, TCanMsg* msgs, int32_t count);
typedef void (*TCanRxFdEventCallback)(uint32_t index, const TCanFdMsg* msgs, int32_t count);

/* Adapter index. Every entry point with an index addresses one adapter;
 * up to BRELL_MAX_ADAPTERS adapters (simulated and real, in any mix) are
 * open at once, under indices 0 .. BRELL_MAX_ADAPTERS - 1. The application
 * chooses the index and says which adapter it is when it opens it:
 * CanDeviceOpen(index, "Snr=<serial number>") (without Snr: the first
 * adapter no other index has open). An adapter is open under one index at a
 * time. Each index has its own receive FIFO, filter, state, loss count, bit
 * rates, mode and transmit queue; CanSetSpeed, CanSetFdSpeed and
 * CanSetFilter may be called for an index before it is opened. The events
 * carry the index of the adapter they come from. CanInitDriver closes every
 * adapter and sets every index back to 125 kbit/s, classic, no filter. */
#define BRELL_MAX_ADAPTERS 16

/* The 26 entry points, in the order the application resolves them. */
BRELLAPI_EXPORT int32_t CanInitDriver(const char* init);
BRELLAPI_EXPORT void CanDownDriver(void);
BRELLAPI_EXPORT int32_t CanSetOptions(const char* options);
BRELLAPI_EXPORT int32_t CanDeviceOpen(uint32_t index, const char* open);
BRELLAPI_EXPORT int32_t CanDeviceClose(uint32_t index);
BRELLAPI_EXPORT int32_t CanApplaySettings(uint32_t index);
BRELLAPI_EXPORT int32_t CanSetMode(uint32_t index, uint8_t mode, uint16_t command);
BRELLAPI_EXPORT int32_t CanSet(uint32_t index, uint16_t obj_index, uint16_t obj_sub_index, void* data,
                               int32_t size);
BRELLAPI_EXPORT int32_t CanGet(uint32_t index, uint16_t obj_index, uint16_t obj_sub_index, void* data,
                               int32_t size);
BRELLAPI_EXPORT int32_t CanTransmit(uint32_t index, TCanMsg* msg, int32_t count);
BRELLAPI_EXPORT void CanTransmitClear(uint32_t index);
BRELLAPI_EXPORT uint32_t CanTransmitGetCount(uint32_t index);
BRELLAPI_EXPORT int32_t CanTransmitSet(uint32_t index, uint16_t cmd, uint32_t time);
BRELLAPI_EXPORT int32_t CanReceive(uint32_t index, TCanMsg* msg, int32_t count);
BRELLAPI_EXPORT void CanReceiveClear(uint32_t index);
BRELLAPI_EXPORT uint32_t CanReceiveGetCount(uint32_t index);
BRELLAPI_EXPORT int32_t CanSetSpeed(uint32_t index, uint16_t kbits);
BRELLAPI_EXPORT const char* CanDrvInfo(void);
BRELLAPI_EXPORT const char* CanDrvHwInfo(uint32_t index);
BRELLAPI_EXPORT int32_t CanSetFilter(uint32_t index, uint32_t code, uint32_t mask);
BRELLAPI_EXPORT int32_t CanGetDeviceStatus(uint32_t index, TBrellDeviceStatusRecord* status);
BRELLAPI_EXPORT void CanSetPnPEventCallback(TCanPnPEventCallback callback);
BRELLAPI_EXPORT void CanSetStatusEventCallback(TCanStatusEventCallback callback);
BRELLAPI_EXPORT void CanSetRxEventCallback(TCanRxEventCallback callback);
BRELLAPI_EXPORT void CanSetEvents(uint16_t mask);
BRELLAPI_EXPORT uint32_t CanEventStatus(void);

/* Beyond the 26; the application uses them where the library has them. */

/* One attached adapter, as the application's adapter list shows it. */
typedef struct TBrellAdapterInfo {
    char Serial[17];      /* zero-terminated */
    char Description[65]; /* zero-terminated */
} TBrellAdapterInfo;

/* The adapters CanDeviceOpen would find, in its order. cfgFile: the
 * configuration file (NULL or "": the library's own). Needs no
 * CanInitDriver. Fills up to capacity records and returns how many adapters
 * there are (which may be more). */
BRELLAPI_EXPORT int32_t CanListAdapters(const char* cfgFile, TBrellAdapterInfo* list, int32_t capacity);

/* Takes the oldest line the library has for the user (why an adapter did
 * not open or was lost, what the adapter's own settings differ in; UTF-8),
 * truncated to size - 1 bytes and zero-terminated. Returns its length, or -1
 * when there is none. The library keeps the last 64 lines. */
BRELLAPI_EXPORT int32_t CanTakeNotice(char* text, int32_t size);

/* The language of the lines CanTakeNotice hands out: "en" English, "de"
 * (the default, also for NULL or any other value) German. Lines made
 * before the call stay as they were made; call it before CanInitDriver.
 * Holds until called again, across CanDownDriver. */
BRELLAPI_EXPORT void CanSetNoticeLanguage(const char* language);

/* Repeats msg every intervalUs microseconds on adapter index, done by the
 * adapter or its driver so that the timing holds whatever the caller does.
 * slot is the caller's number for the repetition: a new call for a slot
 * replaces its frame (at its next repetition; the timer restarts only when
 * the interval changed, and a new slot sends its first frame at once);
 * intervalUs 0 ends the slot. Slots end when the adapter closes. Returns 0
 * when the adapter repeats the frame, -1 when it cannot (the caller sends by
 * itself), -3 when the slot could not be set up. */
BRELLAPI_EXPORT int32_t CanTransmitCyclic(uint32_t index, uint32_t slot, const TCanMsg* msg,
                                          uint32_t intervalUs);

/* CAN FD. A library that offers these handles classic and FD frames alike;
 * an application that uses them sets its receive callback with
 * CanSetRxFdEventCallback. */

/* Sets the nominal and the data bit rate of adapter index in kbit/s
 * (dataKbits 0: classic CAN only), where CanSetSpeed is called: before the
 * adapter opens, or while it is open for its next start. Returns 0, or a
 * negative value when the rates cannot be used (a notice says why); rates
 * a particular adapter cannot do are found when it opens, which then fails,
 * or where the adapter's own settings govern gives a notice. */
BRELLAPI_EXPORT int32_t CanSetFdSpeed(uint32_t index, uint32_t nominalKbits, uint32_t dataKbits);

/* Once set (not NULL), every received frame of every adapter, classic or FD,
 * comes through this callback and the one of CanSetRxEventCallback gets none;
 * NULL goes back to that one. Without it an FD frame is never cut into a
 * TCanMsg: it is counted as lost (BRELL_OBJ_RX_FIFO_LOST, without the
 * FIFO's overrun bit) and a notice says why, once per opening. Batches and
 * events as with the classic callback. */
BRELLAPI_EXPORT void CanSetRxFdEventCallback(TCanRxFdEventCallback callback);

/* Queues frames for adapter index as CanTransmit does; 0, or negative as
 * CanTransmit, and -4 when an FD frame meets an adapter or bus that carries
 * classic frames only (the frames before it are queued). An FD frame's
 * Length is rounded up to one it can carry (the padding is 0); a classic
 * frame's is at most 8; an FD frame has no remote form (the flag is
 * dropped), a classic frame no bit rate switch or error state bit. */
BRELLAPI_EXPORT int32_t CanTransmitFd(uint32_t index, const TCanFdMsg* msgs, int32_t count);

/* CanTransmitCyclic for a frame of either kind; -4 as with CanTransmitFd. */
BRELLAPI_EXPORT int32_t CanTransmitCyclicFd(uint32_t index, uint32_t slot, const TCanFdMsg* msg,
                                            uint32_t intervalUs);

/* CanReceive for frames of either kind: takes up to count frames from the
 * receive FIFO of adapter index, oldest first; how many, or -1. (CanReceive
 * counts an FD frame it meets as lost, as the classic callback does.) */
BRELLAPI_EXPORT int32_t CanReceiveFd(uint32_t index, TCanFdMsg* msgs, int32_t count);

#ifdef __cplusplus
}
#endif

#endif
