<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>ChannelConnections</name>
    <message>
        <source>Kanal %1: %2</source>
        <translation>Channel %1: %2</translation>
    </message>
    <message>
        <source>Kein Kanal ist eingeschaltet (Kanäle...).</source>
        <translation>No channel is switched on (Channels...).</translation>
    </message>
    <message>
        <source>Kein freier Adapter ließ sich öffnen.</source>
        <translation>No free adapter could be opened.</translation>
    </message>
    <message>
        <source>Der Adapter %1 ließ sich nicht öffnen.</source>
        <translation>The adapter %1 could not be opened.</translation>
    </message>
    <message>
        <source>getrennt, sein Adapter ist nicht mehr erreichbar; die anderen Kanäle bleiben verbunden.</source>
        <translation>disconnected, its adapter can no longer be reached; the other channels stay connected.</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
    <message>
        <source>getrennt</source>
        <translation>disconnected</translation>
    </message>
    <message>
        <source>nicht geöffnet</source>
        <translation>not opened</translation>
    </message>
    <message>
        <source>verloren</source>
        <translation>lost</translation>
    </message>
    <message>
        <source>online</source>
        <translation>online</translation>
    </message>
    <message>
        <source>Warnung</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>passiv</source>
        <translation>passive</translation>
    </message>
    <message>
        <source>Bus Off</source>
        <translation>bus off</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>error</translation>
    </message>
    <message>
        <source> · %1 verl.</source>
        <translation> · %1 lost</translation>
    </message>
    <message>
        <source>Kanal %1 „%2“: %3</source>
        <translation>Channel %1 “%2”: %3</translation>
    </message>
    <message>
        <source>Adapter: erster freier</source>
        <translation>Adapter: first free one</translation>
    </message>
    <message>
        <source>Adapter %1</source>
        <translation>Adapter %1</translation>
    </message>
    <message>
        <source>, Lauschmodus</source>
        <translation>, listen only</translation>
    </message>
    <message>
        <source>Buslast der letzten Sekunde: %1 % der Zeit des Busses, %2 Nachrichten/s</source>
        <translation>Bus load of the last second: %1 % of the bus&apos;s time, %2 messages/s</translation>
    </message>
    <message>
        <source>Verloren: %1</source>
        <translation>Lost: %1</translation>
    </message>
</context>
<context>
    <name>Channels</name>
    <message>
        <source>Die Adapter-Bibliothek kennt keine Datenrate (kein CanSetFdSpeed): klassisches CAN.</source>
        <translation>The adapter library knows no data bit rate (no CanSetFdSpeed): classic CAN.</translation>
    </message>
    <message>
        <source>Der Kanalname „%1“ geht nicht: 1 bis %2 Zeichen aus Buchstaben A bis Z, Ziffern, „_“, „-“ und „.“.</source>
        <translation>The channel name “%1” cannot be used: 1 to %2 characters of the letters A to Z, digits, “_”, “-” and “.”.</translation>
    </message>
    <message>
        <source>Den Kanalnamen „%1“ hat schon Kanal %2.</source>
        <translation>Channel %2 already has the name “%1”.</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
</context>
<context>
    <name>Kommandozeile</name>
    <message>
        <source>Aufruf: can-quarvel [--help | --version] [INSTRUMENTDATEI.qvm ...]
</source>
        <translation>Usage: can-quarvel [--help | --version] [INSTRUMENTFILE.qvm ...]
</translation>
    </message>
    <message>
        <source>Aufruf: can-quarvel [--help | --version] [INSTRUMENTDATEI.qvm ...]

CAN-Bus beobachten und steuern: Empfangsliste, Sendeliste, Instrumente,
Log-Wiedergabe und CAN-Datenbanken.

  INSTRUMENTDATEI.qvm  öffnet jede Instrumentdatei als neues Fenster (so
                       öffnet der Desktop-Eintrag eine Datei)
  -h, --help           zeigt diese Hilfe
  -V, --version        zeigt die Version
  --                   beendet die Optionen (für Dateinamen mit &quot;-&quot;)
Dazu die Optionen von Qt, etwa -platform oder -style.

Einstellungen: ~/.config/CAN-Quarvel/can-quarvel.ini; eine nicht
installierte Kopie schreibt sie neben das Programm, wenn dessen Ordner
beschreibbar ist.
Logs auf der Kommandozeile: can-quarvel-log --help
</source>
        <translation>Usage: can-quarvel [--help | --version] [INSTRUMENTFILE.qvm ...]

Watch and drive a CAN bus: receive list, send list, instruments,
log playback and CAN databases.

  INSTRUMENTFILE.qvm   opens each instrument file as a new window (this is
                       how the desktop entry opens a file)
  -h, --help           shows this help
  -V, --version        shows the version
  --                   ends the options (for file names starting with &quot;-&quot;)
Plus Qt&apos;s options, such as -platform or -style.

Settings: ~/.config/CAN-Quarvel/can-quarvel.ini; a copy that is not
installed writes them beside the program when its folder is
writable.
Logs on the command line: can-quarvel-log --help
</translation>
    </message>
    <message>
        <source>can-quarvel: unbekannte Option %1
</source>
        <translation>can-quarvel: unknown option %1
</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>Treiber DLL nicht geladen</source>
        <translation>Driver library not loaded</translation>
    </message>
    <message>
        <source>Treiber nicht Initialisiert </source>
        <translation>Driver not initialised </translation>
    </message>
    <message>
        <source>Treiber DLL geladen</source>
        <translation>Driver library loaded</translation>
    </message>
    <message>
        <source>Port kann nicht geöffnet werden</source>
        <translation>Port cannot be opened</translation>
    </message>
    <message>
        <source>System wird Initialisiert ...</source>
        <translation>System initialising ...</translation>
    </message>
    <message>
        <source>System Online</source>
        <translation>System online</translation>
    </message>
    <message>
        <source>CAN: Ok</source>
        <translation>CAN: OK</translation>
    </message>
    <message>
        <source>CAN: Error</source>
        <translation>CAN: Error</translation>
    </message>
    <message>
        <source>CAN: Error warning</source>
        <translation>CAN: Error warning</translation>
    </message>
    <message>
        <source>CAN: Error passiv</source>
        <translation>CAN: Error passive</translation>
    </message>
    <message>
        <source>CAN: Bus Off</source>
        <translation>CAN: Bus off</translation>
    </message>
    <message>
        <source>CAN: Unbek. Fehler</source>
        <translation>CAN: Unknown error</translation>
    </message>
</context>
<context>
    <name>TAdapterMenu</name>
    <message>
        <source>Kein Dongle verfügbar</source>
        <translation>No adapter available</translation>
    </message>
    <message>
        <source>, Ser.Nr.: </source>
        <translation>, serial no.: </translation>
    </message>
    <message>
        <source> (Kanal %1)</source>
        <translation> (channel %1)</translation>
    </message>
    <message>
        <source>Fehler beim Ermitteln der Dongle Anzahl.</source>
        <translation>Could not count the adapters.</translation>
    </message>
    <message>
        <source>Es sind keine CAN-Dongle angeschlossen.</source>
        <translation>No CAN adapter is plugged in.</translation>
    </message>
</context>
<context>
    <name>TBusLoadMeter</name>
    <message>
        <source>Buslast &gt; 100 %</source>
        <translation>Bus load &gt; 100 %</translation>
    </message>
    <message>
        <source>Buslast %1 %</source>
        <translation>Bus load %1 %</translation>
    </message>
    <message>
        <source>Die Nachrichten kamen ohne Zeit dazwischen (ein Log ohne Zeitstempel): mehr, als ein Bus trägt. %1 Nachrichten/s</source>
        <translation>The messages came with no time between them (a log without time stamps): more than a bus carries. %1 messages/s</translation>
    </message>
    <message>
        <source>Der Verkehr braucht %1 kBit/s; die gewählte Bitrate von %2 kBit/s trägt ihn nicht. %3 Nachrichten/s</source>
        <translation>The traffic needs %1 kBit/s; the chosen bit rate of %2 kBit/s cannot carry it. %3 messages/s</translation>
    </message>
    <message>
        <source>Buslast der letzten Sekunde: %1 % von %2 kBit/s, %3 Nachrichten/s</source>
        <translation>Bus load of the last second: %1 % of %2 kBit/s, %3 messages/s</translation>
    </message>
</context>
<context>
    <name>TChannelBox</name>
    <message>
        <source>alle Kanäle</source>
        <translation>all channels</translation>
    </message>
    <message>
        <source>%1 (fehlt)</source>
        <translation>%1 (missing)</translation>
    </message>
</context>
<context>
    <name>TDatabaseMenu</name>
    <message>
        <source>Datenbanken entfernen</source>
        <translation>Remove databases</translation>
    </message>
    <message>
        <source>Kanäle der Datenbanken...</source>
        <translation>Channels of the databases...</translation>
    </message>
    <message>
        <source>Alle entfernen</source>
        <translation>Remove all</translation>
    </message>
</context>
<context>
    <name>TDatenbankKanaeleForm</name>
    <message>
        <source>Kanäle der Datenbanken</source>
        <translation>Channels of the databases</translation>
    </message>
    <message>
        <source>Datenbank</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>alle Kanäle</source>
        <translation>all channels</translation>
    </message>
    <message>
        <source>%1 (fehlt)</source>
        <translation>%1 (missing)</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Eine Datenbank gilt für alle Kanäle oder für die angekreuzten. Auf jedem Kanal gilt für eine ID die zuerst geladene Datenbank, die dort gilt.</source>
        <translation>A database applies to all channels or to the ticked ones. On each channel, an ID is looked up in the first loaded database that applies there.</translation>
    </message>
</context>
<context>
    <name>TEinstellungenForm</name>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>CAN-Baudrate</source>
        <translation>CAN bit rate</translation>
    </message>
    <message>
        <source>Datenrate</source>
        <translation>Data bit rate</translation>
    </message>
    <message>
        <source>Datenrate der CAN-FD-Nachrichten; „aus“: klassisches CAN</source>
        <translation>Data bit rate of CAN FD messages; “off”: classic CAN</translation>
    </message>
    <message>
        <source>Lauschmodus (listen only)</source>
        <translation>Listen only</translation>
    </message>
    <message>
        <source>Lauschmodus / Listen only</source>
        <translation>Listen only: the adapter sends nothing, not even acknowledgements</translation>
    </message>
    <message>
        <source>Kanäle...</source>
        <translation>Channels...</translation>
    </message>
    <message>
        <source>Mehrere Busse: ein Adapter je Kanal</source>
        <translation>Several buses: one adapter per channel</translation>
    </message>
    <message>
        <source>CAN-Bus</source>
        <translation>CAN bus</translation>
    </message>
    <message>
        <source>Empfang ASCII anzeigen</source>
        <translation>Show ASCII in the receive list</translation>
    </message>
    <message>
        <source>Auffrischrate</source>
        <translation>Refresh rate</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Die Sprache gilt nach einem Neustart.</source>
        <translation>The language applies after a restart.</translation>
    </message>
    <message>
        <source>Anzeige</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TInfoForm</name>
    <message>
        <source>Version :</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Nicht mehr beim Programmstart anzeigen</source>
        <translation>Do not show at start again</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; kann nicht geöffnet werden.
%2</source>
        <translation>The file &quot;%1&quot; cannot be opened.
%2</translation>
    </message>
</context>
<context>
    <name>TIniFile</name>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht geschrieben werden: %2</source>
        <translation>The file &quot;%1&quot; could not be written: %2</translation>
    </message>
</context>
<context>
    <name>TKanaeleForm</name>
    <message>
        <source>Kanäle</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Nr.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation>Adapter</translation>
    </message>
    <message>
        <source>Bitrate</source>
        <translation>Bit rate</translation>
    </message>
    <message>
        <source>Lauschmodus</source>
        <translation>Listen only</translation>
    </message>
    <message>
        <source>Ein</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Kurzer Name des Busses, z. B. PT oder Chassis</source>
        <translation>Short name of the bus, e.g. PT or Chassis</translation>
    </message>
    <message>
        <source>CAN-Baudrate</source>
        <translation>CAN bit rate</translation>
    </message>
    <message>
        <source>Datenrate der CAN-FD-Nachrichten; „aus“: klassisches CAN</source>
        <translation>Data bit rate of CAN FD messages; “off”: classic CAN</translation>
    </message>
    <message>
        <source>Datenrate</source>
        <translation>Data bit rate</translation>
    </message>
    <message>
        <source>Lauschmodus (listen only)</source>
        <translation>Listen only</translation>
    </message>
    <message>
        <source>Ein: wird mit „Verbinden“ verbunden</source>
        <translation>On: connected by “Connect”</translation>
    </message>
    <message>
        <source>Während der Verbindung nur zur Ansicht: zum Ändern erst trennen.</source>
        <translation>Read only while connected: disconnect to make changes.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ja</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>nein</source>
        <translation>no</translation>
    </message>
    <message>
        <source>ein</source>
        <translation>on</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
    <message>
        <source>(beim Verbinden wählen)</source>
        <translation>(choose when connecting)</translation>
    </message>
    <message>
        <source>(erster freier Adapter)</source>
        <translation>(first free adapter)</translation>
    </message>
    <message>
        <source>, Ser.Nr.: </source>
        <translation>, serial no.: </translation>
    </message>
    <message>
        <source>%1 (nicht angeschlossen)</source>
        <translation>%1 (not plugged in)</translation>
    </message>
    <message>
        <source>Kanal %1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>Kanal %1 und Kanal %2 haben denselben Adapter (%3).</source>
        <translation>Channel %1 and channel %2 have the same adapter (%3).</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>&amp;Verbinden</source>
        <translation>&amp;Connect</translation>
    </message>
    <message>
        <source>Öffnen...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>Log abspielen...</source>
        <translation>Play log...</translation>
    </message>
    <message>
        <source>Datenbank laden...</source>
        <translation>Load database...</translation>
    </message>
    <message>
        <source>&amp;Einstellungen</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>Kanäle...</source>
        <translation>Channels...</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Info über</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>Dezimale ID Anzeige</source>
        <translation>Decimal IDs</translation>
    </message>
    <message>
        <source>Hexadezimale ID Anzeige</source>
        <translation>Hexadecimal IDs</translation>
    </message>
    <message>
        <source>Dezimale Daten Anzeige</source>
        <translation>Decimal data</translation>
    </message>
    <message>
        <source>Hexadezimale Daten Anzeige</source>
        <translation>Hexadecimal data</translation>
    </message>
    <message>
        <source>Binäre Daten Anzeige</source>
        <translation>Binary data</translation>
    </message>
    <message>
        <source>Standard ID</source>
        <translation>Standard ID</translation>
    </message>
    <message>
        <source>Erweiterte ID</source>
        <translation>Extended ID</translation>
    </message>
    <message>
        <source>Zähler zurücksetzen</source>
        <translation>Reset counters</translation>
    </message>
    <message>
        <source>Zähler für Empfangene und Gesendete Nachrichten zurücksetzen</source>
        <translation>Reset the counters of received and sent messages</translation>
    </message>
    <message>
        <source>CAN-Controller Reset</source>
        <translation>CAN controller reset</translation>
    </message>
    <message>
        <source>Empfangsliste</source>
        <translation>Receive list</translation>
    </message>
    <message>
        <source>Sendeliste</source>
        <translation>Send list</translation>
    </message>
    <message>
        <source>Protokoll</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Analog Instrument</source>
        <translation>Analog gauge</translation>
    </message>
    <message>
        <source>Oszillogramm</source>
        <translation>Oscillogram</translation>
    </message>
    <message>
        <source>Wert Anzeige</source>
        <translation>Value display</translation>
    </message>
    <message>
        <source>Bit Indikator</source>
        <translation>Bit indicator</translation>
    </message>
    <message>
        <source>Signalverlauf</source>
        <translation>Signal plot</translation>
    </message>
    <message>
        <source>Log senden...</source>
        <translation>Send log...</translation>
    </message>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Ansicht</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;CAN-Controller</source>
        <translation>&amp;CAN controller</translation>
    </message>
    <message>
        <source>&amp;Fenster</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>&amp;Hilfe</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Werkzeuge</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Trennen</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Analog Inst.</source>
        <translation>Analog gauge</translation>
    </message>
    <message>
        <source>Verbinden</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Öffnen</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>&amp;Trennen</source>
        <translation>&amp;Disconnect</translation>
    </message>
    <message>
        <source>Dongle-Reset senden</source>
        <translation>Sending adapter reset</translation>
    </message>
    <message>
        <source>Instrument laden</source>
        <translation>Load instrument</translation>
    </message>
    <message>
        <source>Instrument (*.qvm);;Alle Dateien (*.*)</source>
        <translation>Instrument (*.qvm);;All files (*.*)</translation>
    </message>
    <message>
        <source>Werte: %1</source>
        <translation>Values: %1</translation>
    </message>
    <message>
        <source>Datenbank laden</source>
        <translation>Load database</translation>
    </message>
    <message>
        <source>CAN-Datenbank (*.dbc);;Alle Dateien (*.*)</source>
        <translation>CAN database (*.dbc);;All files (*.*)</translation>
    </message>
    <message>
        <source>Datenbank entfernt: %1</source>
        <translation>Database removed: %1</translation>
    </message>
    <message>
        <source>Alle Datenbanken entfernt</source>
        <translation>All databases removed</translation>
    </message>
    <message>
        <source>Sprache: %1 – gilt nach einem Neustart</source>
        <translation>Language: %1 – applies after a restart</translation>
    </message>
    <message>
        <source>Einstellungsdatei: %1 weitere Fenster nicht wiederhergestellt (höchstens %2)</source>
        <translation>Settings file: %1 more windows not restored (at most %2)</translation>
    </message>
    <message>
        <source>Diese Fenster konnten nicht vollständig wiederhergestellt werden:
%1</source>
        <translation>These windows could not be restored completely:
%1</translation>
    </message>
    <message>
        <source>Die Einstellungen konnten nicht gespeichert werden: %1
%2</source>
        <translation>The settings could not be saved: %1
%2</translation>
    </message>
    <message>
        <source>Aufzeichnung...</source>
        <translation>Recording...</translation>
    </message>
    <message>
        <source>Aufzeichnung</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
</context>
<context>
    <name>TProtokollForm</name>
    <message>
        <source>Protokoll</source>
        <translation>Log</translation>
    </message>
</context>
<context>
    <name>TRxLossWatch</name>
    <message>
        <source>Nachrichten verloren: Empfangspuffer des Adapters übergelaufen</source>
        <translation>Messages lost: the adapter&apos;s receive buffer overflowed</translation>
    </message>
    <message>
        <source>Nachrichten verloren: Empfangspuffer der Anwendung übergelaufen</source>
        <translation>Messages lost: the application&apos;s receive buffer overflowed</translation>
    </message>
    <message>
        <source>Verloren: %1</source>
        <translation>Lost: %1</translation>
    </message>
</context>
<context>
    <name>TUserDialogs</name>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TWiedergabeForm</name>
    <message>
        <source>Log-Wiedergabe</source>
        <translation>Log playback</translation>
    </message>
    <message>
        <source>Kein Log geladen</source>
        <translation>No log loaded</translation>
    </message>
    <message>
        <source>Öffnen...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>Abspielen</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Stopp</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Beendet die Wiedergabe; &quot;Abspielen&quot; beginnt wieder am Anfang des Logs.</source>
        <translation>Ends the playback; &quot;Play&quot; starts again at the beginning of the log.</translation>
    </message>
    <message>
        <source>So schnell wie möglich</source>
        <translation>As fast as possible</translation>
    </message>
    <message>
        <source>Log abspielen</source>
        <translation>Play log</translation>
    </message>
    <message>
        <source>CAN-Logs (*.log *.csv *.asc *.blf *.trc *.pcap *.pcapng);;candump-Log (*.log);;CAN-Log (*.csv);;ASC-Log (*.asc);;BLF-Log (*.blf);;TRC-Log (*.trc);;Mitschnitt (*.pcap *.pcapng);;Alle Dateien (*.*)</source>
        <translation>CAN logs (*.log *.csv *.asc *.blf *.trc *.pcap *.pcapng);;candump log (*.log);;CAN log (*.csv);;ASC log (*.asc);;BLF log (*.blf);;TRC log (*.trc);;Capture (*.pcap *.pcapng);;All files (*.*)</translation>
    </message>
    <message>
        <source>Log wird gelesen: %1</source>
        <translation>Reading log: %1</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht gelesen werden: %2</source>
        <translation>The file &quot;%1&quot; could not be read: %2</translation>
    </message>
    <message>
        <source>Lesen abgebrochen</source>
        <translation>Reading cancelled</translation>
    </message>
    <message>
        <source>Nachricht</source>
        <translation>message</translation>
    </message>
    <message>
        <source>Nachrichten</source>
        <translation>messages</translation>
    </message>
    <message>
        <source>%1, nichts übersprungen</source>
        <translation>%1, nothing skipped</translation>
    </message>
    <message>
        <source>%1, %2 übersprungen</source>
        <translation>%1, %2 skipped</translation>
    </message>
    <message>
        <source>Log %1: %2 übersprungen</source>
        <translation>Log %1: %2 skipped</translation>
    </message>
    <message>
        <source>Kanäle: %1</source>
        <translation>Channels: %1</translation>
    </message>
    <message>
        <source>Log-Wiedergabe angehalten: Adapter verbunden</source>
        <translation>Log playback paused: adapter connected</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Während ein Adapter verbunden ist, wird kein Log abgespielt.</source>
        <translation>No log is played while an adapter is connected.</translation>
    </message>
</context>
<context>
    <name>TWindowMenu</name>
    <message>
        <source>Nächstes Fenster</source>
        <translation>Next window</translation>
    </message>
    <message>
        <source>Vorheriges Fenster</source>
        <translation>Previous window</translation>
    </message>
    <message>
        <source>Überlappend</source>
        <translation>Cascade</translation>
    </message>
    <message>
        <source>Ordnet die Fenster versetzt übereinander an</source>
        <translation>Arranges the windows staggered over each other</translation>
    </message>
    <message>
        <source>Nebeneinander</source>
        <translation>Tile</translation>
    </message>
    <message>
        <source>Ordnet die Fenster nebeneinander an, so dass keines ein anderes verdeckt</source>
        <translation>Arranges the windows side by side so that none covers another</translation>
    </message>
</context>
<context>
    <name>TrafficLog</name>
    <message>
        <source>beschädigtes CAN-Objekt</source>
        <translation>damaged CAN object</translation>
    </message>
    <message>
        <source>beschädigte CAN-Objekte</source>
        <translation>damaged CAN objects</translation>
    </message>
    <message>
        <source>fehlerhaftes CAN-Paket</source>
        <translation>faulty CAN packet</translation>
    </message>
    <message>
        <source>fehlerhafte CAN-Pakete</source>
        <translation>faulty CAN packets</translation>
    </message>
    <message>
        <source>fehlerhafte Zeile</source>
        <translation>faulty line</translation>
    </message>
    <message>
        <source>fehlerhafte Zeilen</source>
        <translation>faulty lines</translation>
    </message>
    <message>
        <source>Paket ohne CAN-Nachricht</source>
        <translation>packet without a CAN message</translation>
    </message>
    <message>
        <source>Pakete ohne CAN-Nachricht</source>
        <translation>packets without a CAN message</translation>
    </message>
    <message>
        <source>Objekt ohne CAN-Nachricht</source>
        <translation>object without a CAN message</translation>
    </message>
    <message>
        <source>Objekte ohne CAN-Nachricht</source>
        <translation>objects without a CAN message</translation>
    </message>
    <message>
        <source>Error-Frame</source>
        <translation>error frame</translation>
    </message>
    <message>
        <source>Error-Frames</source>
        <translation>error frames</translation>
    </message>
    <message>
        <source>Nachricht nicht unterstützter Art</source>
        <translation>message of an unsupported kind</translation>
    </message>
    <message>
        <source>Nachrichten nicht unterstützter Art</source>
        <translation>messages of an unsupported kind</translation>
    </message>
</context>
</TS>
