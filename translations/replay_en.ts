<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>TLogSendenForm</name>
    <message>
        <source>Log senden</source>
        <translation>Send log</translation>
    </message>
    <message>
        <source>Kein Log gewählt</source>
        <translation>No log chosen</translation>
    </message>
    <message>
        <source>Öffnen...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>Log:</source>
        <translation>Log:</translation>
    </message>
    <message>
        <source>Kanäle</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>× </source>
        <translation>× </translation>
    </message>
    <message>
        <source>so schnell wie möglich</source>
        <translation>as fast as possible</translation>
    </message>
    <message>
        <source>So schnell, wie der Adapter die Frames annimmt</source>
        <translation>As fast as the adapter takes the frames</translation>
    </message>
    <message>
        <source>Tempo:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>endlos</source>
        <translation>endless</translation>
    </message>
    <message>
        <source>Durchläufe:</source>
        <translation>Passes:</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Anfang</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Ende</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Zeit nach dem ersten Frame des Logs</source>
        <translation>Time after the log&apos;s first frame</translation>
    </message>
    <message>
        <source>Zeit nach dem ersten Frame des Logs; Frames ab dieser Zeit werden nicht gesendet</source>
        <translation>Time after the log&apos;s first frame; frames from this time on are not sent</translation>
    </message>
    <message>
        <source>Von:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>Bis:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>alle Frames (z. B. 100-1FF, !7DF, msg:Motor*)</source>
        <translation>all frames (e.g. 100-1FF, !7DF, msg:Engine*)</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>Gesendete Frames in den Empfangslisten zeigen</source>
        <translation>Show sent frames in the receive lists</translation>
    </message>
    <message>
        <source>Senden</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stopp</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Verspätet: mehr als 1 ms nach ihrer Zeit im Log gesendet</source>
        <translation>Late: sent more than 1 ms after their time in the log</translation>
    </message>
    <message>
        <source>CAN-Logs (*.log *.csv *.asc *.blf);;candump-Log (*.log);;CAN-Log (*.csv);;ASC-Log (*.asc);;BLF-Log (*.blf);;Alle Dateien (*.*)</source>
        <translation>CAN logs (*.log *.csv *.asc *.blf);;candump log (*.log);;CAN log (*.csv);;ASC log (*.asc);;BLF log (*.blf);;All files (*.*)</translation>
    </message>
    <message>
        <source>%1 Frames, %2 s</source>
        <translation>%1 frames, %2 s</translation>
    </message>
    <message>
        <source>Bereit</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Kanal %1 im Log</source>
        <translation>Channel %1 in the log</translation>
    </message>
    <message>
        <source>nicht senden</source>
        <translation>do not send</translation>
    </message>
    <message>
        <source>Die Kanäle des Logs zeigen sich, sobald ein Log gewählt ist.</source>
        <translation>The log&apos;s channels show once a log is chosen.</translation>
    </message>
    <message>
        <source>Das Log enthält keine Frames.</source>
        <translation>The log holds no frames.</translation>
    </message>
    <message>
        <source>Kanäle der ersten %1 Frames; ein später erst auftretender Kanal geht auf den Kanal seines Namens oder seiner Nummer, sonst auf %2.</source>
        <translation>Channels of the first %1 frames; a channel that appears only later goes to the channel of its name or its number, else to %2.</translation>
    </message>
    <message>
        <source>Nicht gesendet: der Adapter ist im Lauschmodus</source>
        <translation>Not sent: the adapter is listening only</translation>
    </message>
    <message>
        <source>Nicht gesendet: kein Adapter verbunden</source>
        <translation>Not sent: no adapter connected</translation>
    </message>
    <message>
        <source>&quot;Bis&quot; muss nach &quot;Von&quot; liegen.</source>
        <translation>&quot;To&quot; must come after &quot;From&quot;.</translation>
    </message>
    <message>
        <source>Log gesendet: %1 Frames, %2 verspätet (%3)</source>
        <translation>Log sent: %1 frames, %2 late (%3)</translation>
    </message>
    <message>
        <source>Läuft: der Adapter nimmt keine Frames an</source>
        <translation>Running: the adapter takes no frames</translation>
    </message>
    <message>
        <source>Läuft</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>Angehalten: kein Adapter verbunden</source>
        <translation>Paused: no adapter connected</translation>
    </message>
    <message>
        <source>Angehalten</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Gesendet bis hierher: %1</source>
        <translation>Sent up to here: %1</translation>
    </message>
    <message>
        <source>Gestoppt</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>Gesendet: %1 · verspätet: %2 · Position %3 s</source>
        <translation>Sent: %1 · late: %2 · position %3 s</translation>
    </message>
    <message>
        <source> · Durchlauf %1</source>
        <translation> · pass %1</translation>
    </message>
    <message>
        <source> · Durchlauf %1 von %2</source>
        <translation> · pass %1 of %2</translation>
    </message>
    <message>
        <source> · nicht gesendet: %1</source>
        <translation> · not sent: %1</translation>
    </message>
    <message>
        <source>Weiter</source>
        <translation>Resume</translation>
    </message>
</context>
</TS>
