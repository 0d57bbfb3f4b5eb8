#pragma once
/* Objects the stand-in adapter library offers through CanGet (obj_index,
 * sub index 0). Diagnostic figures of the simulated bus, used by the tests
 * and benchmarks; a real adapter library need not offer them. The counters
 * start again at CanInitDriver. Frames lost in the receive FIFO are
 * BRELL_OBJ_RX_FIFO_LOST (brellapi.h). */

#define BRELLSIM_OBJ_SPEED_KBITS 0x0100      /* uint16: bit rate in kbit/s */
#define BRELLSIM_OBJ_DATA_KBITS 0x010C       /* uint32: data bit rate of the bus in kbit/s, 0 classic */
#define BRELLSIM_OBJ_EVENT_ENABLES 0x0101    /* uint16: enabled events, bits 0..3 */
#define BRELLSIM_OBJ_SET_SPEED_CALLS 0x0102  /* uint32: calls of CanSetSpeed */
#define BRELLSIM_OBJ_SET_EVENTS_CALLS 0x0103 /* uint32: calls of CanSetEvents */
#define BRELLSIM_OBJ_TX_ON_BUS 0x0104        /* uint32: application frames sent on the bus */
#define BRELLSIM_OBJ_TX_REFUSED 0x0105     /* uint32: application frames not sent (listen-only, queue full) */
#define BRELLSIM_OBJ_SOURCE_DROPPED 0x0106 /* uint32: source frames dropped because the bus was full */
#define BRELLSIM_OBJ_BUS_FRAMES 0x0107     /* uint32: frames the bus carried (sources and application) */
#define BRELLSIM_OBJ_CALLBACK_MAX_US 0x0108    /* uint32: longest time a callback held the library's thread */
#define BRELLSIM_OBJ_CALLBACKS_OVER_1MS 0x0109 /* uint32: callbacks that held it longer than 1 ms */
#define BRELLSIM_OBJ_CALLBACK_MAX_CPU_US 0x010B /* uint32: most CPU time one callback used on that thread */
#define BRELLSIM_OBJ_OPENED_AT_NS                                                                            \
    0x010A                              /* uint64: steady clock (CLOCK_MONOTONIC) at the adapter's opening,  \
                                         * the origin of the time stamps */
#define BRELLSIM_OBJ_INIT_STRING 0x0110 /* char[]: last init string */
#define BRELLSIM_OBJ_OPTIONS_STRING 0x0111 /* char[]: last options string */
#define BRELLSIM_OBJ_OPEN_STRING 0x0112    /* char[]: last open string */
