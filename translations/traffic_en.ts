<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>TEmpfangForm</name>
    <message>
        <source>CAN-Log (*.csv);;Alle Dateien (*.*)</source>
        <translation>CAN log (*.csv);;All files (*.*)</translation>
    </message>
    <message>
        <source>CAN-Log (*.csv);;candump-Log (*.log);;ASC-Log (*.asc);;TRC-Log (*.trc);;Mitschnitt (*.pcap);;Alle Dateien (*.*)</source>
        <translation>CAN log (*.csv);;candump log (*.log);;ASC log (*.asc);;TRC log (*.trc);;Packet capture (*.pcap);;All files (*.*)</translation>
    </message>
    <message>
        <source>Empfang</source>
        <translation>Receive</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>View</translation>
    </message>
    <message>
        <source>ID Liste</source>
        <translation>ID list</translation>
    </message>
    <message>
        <source>Zeigt jede ID einmalig in der Liste an.</source>
        <translation>Shows each ID once in the list.</translation>
    </message>
    <message>
        <source>Protokoll</source>
        <translation>Trace</translation>
    </message>
    <message>
        <source>Zeigt alle eingehenden Nachrichten chronologisch an.</source>
        <translation>Shows every incoming message in the order of arrival.</translation>
    </message>
    <message>
        <source>Liste leeren</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Änderungen</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>Hebt in der ID Liste die Datenbytes hervor, die sich mit der letzten Nachricht ihrer ID geändert haben.</source>
        <translation>Highlights in the ID list the data bytes that changed with the last message of their ID.</translation>
    </message>
    <message>
        <source>Zeitverhalten</source>
        <translation>Timing</translation>
    </message>
    <message>
        <source>Zeigt in der ID Liste das kürzeste und längste Intervall und graut IDs aus, die länger als drei mittlere Intervalle ausgeblieben sind.</source>
        <translation>Shows the shortest and longest interval in the ID list and greys out IDs that have not been seen for longer than three average intervals.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Zeitst.</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>ID - Idenifier</source>
        <translation>ID - Identifier</translation>
    </message>
    <message>
        <source>Name - Botschaft laut Datenbank</source>
        <translation>Name - message from the database</translation>
    </message>
    <message>
        <source>DLC - Länge der CAN-Nachricht</source>
        <translation>DLC - length of the CAN message</translation>
    </message>
    <message>
        <source>Rm - Remote</source>
        <translation>Rm - remote frame</translation>
    </message>
    <message>
        <source>Zeitst. - Zeitstempel</source>
        <translation>Time - time stamp</translation>
    </message>
    <message>
        <source>ASCII - Daten als Zeichen des ASCII-Codes</source>
        <translation>ASCII - data as ASCII characters</translation>
    </message>
    <message>
        <source>Zuletzt vor %1 ms</source>
        <translation>Last seen %1 ms ago</translation>
    </message>
    <message>
        <source>Zykluszeit laut Datenbank: %1 ms</source>
        <translation>Cycle time from the database: %1 ms</translation>
    </message>
    <message>
        <source>Intervall: Mittel %1 ms, kürzestes %2 ms, längstes %3 ms</source>
        <translation>Interval: average %1 ms, shortest %2 ms, longest %3 ms</translation>
    </message>
    <message>
        <source>Überfällig: länger als %1 Zykluszeiten nicht gesehen</source>
        <translation>Overdue: not seen for longer than %1 cycle times</translation>
    </message>
    <message>
        <source>Überfällig: länger als %1 mittlere Intervalle nicht gesehen</source>
        <translation>Overdue: not seen for longer than %1 average intervals</translation>
    </message>
    <message>
        <source>Filter wird angewandt … %1 %</source>
        <translation>Applying the filter … %1 %</translation>
    </message>
    <message>
        <source>ausgeblendet: %1</source>
        <translation>hidden: %1</translation>
    </message>
    <message>
        <source>Das Protokoll behält die letzten %1 Nachrichten: %2 ältere verworfen.</source>
        <translation>The trace keeps the last %1 messages: %2 older ones dropped.</translation>
    </message>
    <message>
        <source>%1: %2 ältere Nachrichten verworfen</source>
        <translation>%1: %2 older messages dropped</translation>
    </message>
    <message>
        <source>Keine Daten zum Speichern!</source>
        <translation>No data to save!</translation>
    </message>
    <message>
        <source>CAN-Log speichern</source>
        <translation>Save CAN log</translation>
    </message>
    <message>
        <source>Protokoll wird gespeichert: %1</source>
        <translation>Saving the trace: %1</translation>
    </message>
    <message>
        <source>Kanal</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Art</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Kanal - Bus, auf dem die Nachricht kam</source>
        <translation>Channel - bus the message came on</translation>
    </message>
    <message>
        <source>Dx - Datenbytes (je acht in einer Zeile)</source>
        <translation>Dx - data bytes (eight to a line)</translation>
    </message>
    <message>
        <source>Art - FD: CAN-FD-Nachricht, BRS: mit Bitratenumschaltung, ESI: Sender fehlerpassiv, Tx: selbst gesendet</source>
        <translation>Kind - FD: CAN FD message, BRS: with bit rate switch, ESI: sender error passive, Tx: sent by this application</translation>
    </message>
    <message>
        <source>%1 Datenbytes:</source>
        <translation>%1 data bytes:</translation>
    </message>
</context>
<context>
    <name>TProtokollSuche</name>
    <message>
        <source>Suchen:</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>z. B. 7E8, msg:Engine*, data:41 0C</source>
        <translation>e.g. 7E8, msg:Engine*, data:41 0C</translation>
    </message>
    <message>
        <source>Sucht die nächste Zeile, auf die der Ausdruck passt (Eingabetaste, F3; zurück mit Umschalt; Esc schließt).</source>
        <translation>Finds the next row the expression matches (Enter, F3; backwards with Shift; Esc closes).</translation>
    </message>
    <message>
        <source>Zurück</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Vorherige Fundstelle (Umschalt+F3)</source>
        <translation>Previous match (Shift+F3)</translation>
    </message>
    <message>
        <source>Weiter</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Nächste Fundstelle (F3)</source>
        <translation>Next match (F3)</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Abgebrochen</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>Suchausdruck fehlt</source>
        <translation>No search expression</translation>
    </message>
    <message>
        <source>Suche … %1 %</source>
        <translation>Searching … %1 %</translation>
    </message>
    <message>
        <source>Gefunden (Suche am Ende fortgesetzt)</source>
        <translation>Found (search wrapped around)</translation>
    </message>
    <message>
        <source>Gefunden</source>
        <translation>Found</translation>
    </message>
    <message>
        <source>Nicht gefunden</source>
        <translation>Not found</translation>
    </message>
</context>
<context>
    <name>TSendListModel</name>
    <message>
        <source>Kanal</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>Senden</source>
        <translation>Send</translation>
    </message>
</context>
<context>
    <name>TSendenForm</name>
    <message>
        <source>Senden Nr.: %1 nicht gesendet: %2</source>
        <translation>Send no.: %1 not sent: %2</translation>
    </message>
    <message>
        <source>kein Adapter verbunden</source>
        <translation>no adapter connected</translation>
    </message>
    <message>
        <source>Lauschmodus (listen only)</source>
        <translation>listen only</translation>
    </message>
    <message>
        <source>Sendepuffer des Adapters voll</source>
        <translation>the adapter&apos;s transmit buffer is full</translation>
    </message>
    <message>
        <source>der Adapter sendet nicht (Fehlercode %1)</source>
        <translation>the adapter does not send (error code %1)</translation>
    </message>
    <message>
        <source>Automatisches Senden wartet: %1</source>
        <translation>Automatic sending waits: %1</translation>
    </message>
    <message>
        <source>FD+BRS</source>
        <translation>FD+BRS</translation>
    </message>
    <message>
        <source>FD</source>
        <translation>FD</translation>
    </message>
    <message>
        <source>Senden Nr.: %1 nicht gesendet (%2): %3</source>
        <translation>Send no.: %1 not sent (%2): %3</translation>
    </message>
    <message>
        <source>der Kanal sendet kein CAN FD (Datenrate aus)</source>
        <translation>the channel sends no CAN FD (data bit rate off)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Automatisches Senden wartet auf %1</source>
        <translation>Automatic sending waits for %1</translation>
    </message>
    <message>
        <source>CAN-Log (*.csv);;Alle Dateien (*.*)</source>
        <translation>CAN log (*.csv);;All files (*.*)</translation>
    </message>
    <message>
        <source>Senden</source>
        <translation>Send</translation>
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
        <source>Liste Leeren</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>Laden</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>General Auto Aktiv</source>
        <translation>General auto active</translation>
    </message>
    <message>
        <source>Aktiviert die Autosenden Funktion.</source>
        <translation>Switches automatic sending on.</translation>
    </message>
    <message>
        <source>Nachricht aus Datenbank...</source>
        <translation>Message from database...</translation>
    </message>
    <message>
        <source>Signale bearbeiten...</source>
        <translation>Edit signals...</translation>
    </message>
    <message>
        <source>ID - Idenifier</source>
        <translation>ID - Identifier</translation>
    </message>
    <message>
        <source>DLC - Länge der CAN-Nachricht</source>
        <translation>DLC - length of the CAN message</translation>
    </message>
    <message>
        <source>Dx - Daten der Nachricht</source>
        <translation>Dx - data of the message</translation>
    </message>
    <message>
        <source>Rem - Remote</source>
        <translation>Rem - remote frame</translation>
    </message>
    <message>
        <source>Auto - Schaltet das automatische Senden der Nachricht ein bzw. aus</source>
        <translation>Auto - switches automatic sending of the message on or off</translation>
    </message>
    <message>
        <source>Intrv - Interval, indem die Nachricht wiederholt gesendet wird</source>
        <translation>Intrv - interval at which the message is sent again</translation>
    </message>
    <message>
        <source>Senden - Nachricht sofort senden</source>
        <translation>Send - send the message now</translation>
    </message>
    <message>
        <source>Senden Nr.: %1</source>
        <translation>Send no.: %1</translation>
    </message>
    <message>
        <source>Keine Daten zum Speichern!</source>
        <translation>No data to save!</translation>
    </message>
    <message>
        <source>CAN-Sendeliste speichern</source>
        <translation>Save CAN send list</translation>
    </message>
    <message>
        <source>CAN-Sendeliste laden</source>
        <translation>Load CAN send list</translation>
    </message>
    <message>
        <source>Keine Datenbank geladen (Datei &gt; &quot;Datenbank laden...&quot;).</source>
        <translation>No database loaded (File &gt; &quot;Load database...&quot;).</translation>
    </message>
    <message>
        <source>%1 hat einen erweiterten Identifier. Die Sendeliste sendet erweiterte Nachrichten, wenn unter &quot;CAN-Controller&quot; &quot;Erweiterte ID&quot; gewählt ist.</source>
        <translation>%1 has an extended identifier. The send list sends extended messages when &quot;Extended ID&quot; is chosen under &quot;CAN controller&quot;.</translation>
    </message>
    <message>
        <source>%1 hat einen Standard-Identifier, die Sendeliste sendet zur Zeit erweiterte Nachrichten (&quot;CAN-Controller&quot; &gt; &quot;Erweiterte ID&quot;).</source>
        <translation>%1 has a standard identifier; the send list sends extended messages at present (&quot;CAN controller&quot; &gt; &quot;Extended ID&quot;).</translation>
    </message>
</context>
<context>
    <name>TSignalEditor</name>
    <message>
        <source>Signale bearbeiten - %1</source>
        <translation>Edit signals - %1</translation>
    </message>
    <message>
        <source>%1, ID %2 (erweitert), DLC %3</source>
        <translation>%1, ID %2 (extended), DLC %3</translation>
    </message>
    <message>
        <source>%1, ID %2, DLC %3</source>
        <translation>%1, ID %2, DLC %3</translation>
    </message>
    <message>
        <source>&lt;b&gt;Signal&lt;/b&gt;</source>
        <translation>&lt;b&gt;Signal&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Wert&lt;/b&gt;</source>
        <translation>&lt;b&gt;Value&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Zähler&lt;/b&gt;</source>
        <translation>&lt;b&gt;Counter&lt;/b&gt;</translation>
    </message>
    <message>
        <source>%1 (Multiplexer)</source>
        <translation>%1 (multiplexor)</translation>
    </message>
    <message>
        <source>Ein Signal mit Haken bei &quot;Zähler&quot; zählt bei jedem automatischen Senden der Zeile um eins weiter und beginnt nach seinem größten Wert wieder bei 0. Die Markierung gilt nur, solange das Programm läuft: die Sendeliste speichert sie nicht.</source>
        <translation>A signal ticked under &quot;Counter&quot; counts on by one each time the row is sent automatically and starts again at 0 after its largest value. The tick lasts only while the program runs: the send list does not save it.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Begrenzt auf das, was die Bits fassen: %1</source>
        <translation>Limited to what the bits hold: %1</translation>
    </message>
</context>
<context>
    <name>TSignalPane</name>
    <message>
        <source>Signal</source>
        <translation>Signal</translation>
    </message>
    <message>
        <source>Wert</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Roh</source>
        <translation>Raw</translation>
    </message>
    <message>
        <source>Keine Nachricht gewählt</source>
        <translation>No message selected</translation>
    </message>
    <message>
        <source>Keine Botschaft der Datenbank für diese ID</source>
        <translation>No database message for this ID</translation>
    </message>
    <message>
        <source>%1: Remote-Anforderung, keine Daten</source>
        <translation>%1: remote request, no data</translation>
    </message>
</context>
<context>
    <name>TTrafficCsv</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht geöffnet werden: %2</source>
        <translation>The file &quot;%1&quot; could not be opened: %2</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht gelesen werden: %2</source>
        <translation>The file &quot;%1&quot; could not be read: %2</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht angelegt werden: %2</source>
        <translation>The file &quot;%1&quot; could not be created: %2</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht geschrieben werden: %2</source>
        <translation>The file &quot;%1&quot; could not be written: %2</translation>
    </message>
</context>
</TS>
