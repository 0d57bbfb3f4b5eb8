# Prints the messages python-can reads from a log, one a line, for the
# tests that check our files with an independent reader:
#   us channel rx|tx id ext|std data|remote|fd|fd-brs|... hex-or-length
# us: microseconds after the first message.
import sys
import can

first = None
for m in can.LogReader(sys.argv[1]):
    if m.is_error_frame:
        continue
    if first is None:
        first = m.timestamp
    kind = "remote" if m.is_remote_frame else "data"
    if m.is_fd:
        kind += "-fd" + ("-brs" if m.bitrate_switch else "") + ("-esi" if m.error_state_indicator else "")
    body = str(m.dlc) if m.is_remote_frame else bytes(m.data).hex().upper()
    print(round((m.timestamp - first) * 1e6), m.channel, "rx" if m.is_rx else "tx",
          "%X" % m.arbitration_id, "ext" if m.is_extended_id else "std", kind, body)
