<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>TAufzeichnungForm</name>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Aufzeichnung</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Datei: .blf, .asc, .log, .trc oder .pcap</source>
        <translation>File: .blf, .asc, .log, .trc or .pcap</translation>
    </message>
    <message>
        <source>Wählen...</source>
        <translation>Choose...</translation>
    </message>
    <message>
        <source>Datei:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>Kanäle:</source>
        <translation>Channels:</translation>
    </message>
    <message>
        <source>alle Nachrichten (z. B. 100-1FF, !7DF)</source>
        <translation>all messages (e.g. 100-1FF, !7DF)</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>nie</source>
        <translation>never</translation>
    </message>
    <message>
        <source>nach Größe (MB)</source>
        <translation>by size (MB)</translation>
    </message>
    <message>
        <source>nach Zeit (Minuten)</source>
        <translation>by time (minutes)</translation>
    </message>
    <message>
        <source>Neue Datei:</source>
        <translation>New file:</translation>
    </message>
    <message>
        <source>Nur die neuesten</source>
        <translation>Keep only the newest</translation>
    </message>
    <message>
        <source>Dateien behalten</source>
        <translation>files</translation>
    </message>
    <message>
        <source>Mit der Verbindung starten und beenden</source>
        <translation>Start and stop with the connection</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stopp</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Zustand:</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>Größe:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>Geschrieben:</source>
        <translation>Written:</translation>
    </message>
    <message>
        <source>Nicht aufgezeichnet:</source>
        <translation>Not recorded:</translation>
    </message>
    <message>
        <source>Frei auf dem Datenträger:</source>
        <translation>Free on the disk:</translation>
    </message>
    <message>
        <source>Dauer:</source>
        <translation>Duration:</translation>
    </message>
    <message>
        <source>Aufzeichnen in</source>
        <translation>Record to</translation>
    </message>
    <message>
        <source>BLF-Dateien (*.blf);;ASC-Dateien (*.asc);;candump-Logs (*.log);;TRC-Dateien (*.trc);;pcap-Mitschnitte (*.pcap)</source>
        <translation>BLF files (*.blf);;ASC files (*.asc);;candump logs (*.log);;TRC files (*.trc);;pcap captures (*.pcap)</translation>
    </message>
    <message>
        <source>Für die Aufzeichnung ist keine Datei gewählt.</source>
        <translation>No file is chosen for the recording.</translation>
    </message>
    <message>
        <source>Aufgezeichnet wird in .blf, .asc, .log, .trc oder .pcap: &quot;%1&quot; hat keine dieser Endungen.</source>
        <translation>Recordings go to .blf, .asc, .log, .trc or .pcap: &quot;%1&quot; has none of these extensions.</translation>
    </message>
    <message>
        <source>Ein pcap-Mitschnitt hält einen Kanal: für mehrere Kanäle .blf, .asc, .log oder .trc wählen.</source>
        <translation>A pcap capture holds one channel: for several channels choose .blf, .asc, .log or .trc.</translation>
    </message>
    <message>
        <source>Aufzeichnung: %1</source>
        <translation>Recording: %1</translation>
    </message>
    <message>
        <source>Aufzeichnung gestartet: %1</source>
        <translation>Recording started: %1</translation>
    </message>
    <message>
        <source>Aufzeichnung beendet: %1 Nachrichten in %2, %3 nicht aufgezeichnet</source>
        <translation>Recording ended: %1 messages in %2, %3 not recorded</translation>
    </message>
    <message>
        <source>%1 Dateien</source>
        <translation>%1 files</translation>
    </message>
    <message>
        <source>Aufzeichnung: Nachrichten gehen verloren (%1 nicht aufgezeichnet), der Datenträger kommt nicht mit</source>
        <translation>Recording: messages are being lost (%1 not recorded), the disk cannot keep up</translation>
    </message>
    <message>
        <source>Läuft</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>Beendet</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>Bereit</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>%1 (Datei %2)</source>
        <translation>%1 (file %2)</translation>
    </message>
</context>
<context>
    <name>TRecordFiles</name>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht angelegt werden.</source>
        <translation>The file &quot;%1&quot; could not be created.</translation>
    </message>
</context>
<context>
    <name>TRecorder</name>
    <message>
        <source>Die Aufzeichnung ist angehalten: %1</source>
        <translation>The recording has stopped: %1</translation>
    </message>
    <message>
        <source>Die Aufzeichnung ist angehalten: die Datei &quot;%1&quot; ist nicht mehr da (entfernt, oder ihr Ordner entfernt oder umbenannt).</source>
        <translation>The recording has stopped: the file &quot;%1&quot; is gone (removed, or its folder removed or renamed).</translation>
    </message>
</context>
</TS>
