<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>TDatabaseSet</name>
    <message>
        <source>0x%1 (erweitert)</source>
        <translation>0x%1 (extended)</translation>
    </message>
    <message>
        <source>Identifier %1 (%2) ist schon als %3 in %4:%5 definiert; die erste Definition gilt</source>
        <translation>identifier %1 (%2) is already defined as %3 in %4:%5; the first definition is used</translation>
    </message>
</context>
<context>
    <name>TDbcReader</name>
    <message>
        <source>unerwartetes &apos;%1&apos;; bis zur nächsten Anweisung übersprungen</source>
        <translation>unexpected &apos;%1&apos;; skipped to the next statement</translation>
    </message>
    <message>
        <source>unbekanntes Schlüsselwort %1 übersprungen</source>
        <translation>unknown keyword %1 skipped</translation>
    </message>
    <message>
        <source>%1 ohne schließendes &apos;;&apos;</source>
        <translation>%1 without closing &apos;;&apos;</translation>
    </message>
    <message>
        <source>%1: unerwartetes &apos;%2&apos; vor &apos;;&apos; übergangen</source>
        <translation>%1: unexpected &apos;%2&apos; before &apos;;&apos; ignored</translation>
    </message>
    <message>
        <source>%1: Zeichenkette ohne schließendes &apos;&quot;&apos;</source>
        <translation>%1: string without closing &apos;&quot;&apos;</translation>
    </message>
    <message>
        <source>BO_: erwartet wird &apos;BO_ Identifier Name: DLC Sender&apos;; Botschaft übersprungen</source>
        <translation>BO_: expected &apos;BO_ identifier name: dlc sender&apos;; message skipped</translation>
    </message>
    <message>
        <source>BO_ %1: ungültiger DLC; Botschaft übersprungen</source>
        <translation>BO_ %1: bad DLC; message skipped</translation>
    </message>
    <message>
        <source>BO_ %1: Identifier %2 außerhalb des Bereichs; Botschaft übersprungen</source>
        <translation>BO_ %1: identifier %2 out of range; message skipped</translation>
    </message>
    <message>
        <source>BO_ %1: Identifier %2 schon von %3 belegt (Zeile %4); Botschaft übersprungen</source>
        <translation>BO_ %1: identifier %2 already used by %3 (line %4); message skipped</translation>
    </message>
    <message>
        <source>SG_ außerhalb einer Botschaft; übersprungen</source>
        <translation>SG_ outside a message; skipped</translation>
    </message>
    <message>
        <source>SG_ %1: Name erwartet; Signal übersprungen</source>
        <translation>SG_ %1: name expected; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: ungültige Multiplex-Angabe &apos;%2&apos;; Signal übersprungen</source>
        <translation>SG_ %1: bad multiplexing &apos;%2&apos;; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: &apos;:&apos; erwartet; Signal übersprungen</source>
        <translation>SG_ %1: &apos;:&apos; expected; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: &apos;Start|Länge@&apos; erwartet; Signal übersprungen</source>
        <translation>SG_ %1: &apos;start|length@&apos; expected; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: Bytereihenfolge 0 oder 1 erwartet; Signal übersprungen</source>
        <translation>SG_ %1: byte order 0 or 1 expected; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: Vorzeichen &apos;+&apos; oder &apos;-&apos; erwartet; Signal übersprungen</source>
        <translation>SG_ %1: sign &apos;+&apos; or &apos;-&apos; expected; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: &apos;(Faktor,Offset)&apos; erwartet; Signal übersprungen</source>
        <translation>SG_ %1: &apos;(factor,offset)&apos; expected; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: &apos;[Minimum|Maximum]&apos; erwartet; Signal übersprungen</source>
        <translation>SG_ %1: &apos;[minimum|maximum]&apos; expected; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: Einheit ohne schließendes &apos;&quot;&apos;; Signal übersprungen</source>
        <translation>SG_ %1: unit without closing &apos;&quot;&apos;; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: Einheit in Anführungszeichen erwartet; Signal übersprungen</source>
        <translation>SG_ %1: unit string expected; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: Länge %2 außerhalb von 1..64; Signal übersprungen</source>
        <translation>SG_ %1: length %2 outside 1..64; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: Startbit %2 außerhalb des Bereichs; Signal übersprungen</source>
        <translation>SG_ %1: start bit %2 out of range; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: Faktor oder Offset nicht endlich; Signal übersprungen</source>
        <translation>SG_ %1: factor or offset not finite; signal skipped</translation>
    </message>
    <message>
        <source>SG_ %1: zweimal in %2 definiert; das zweite wird übersprungen</source>
        <translation>SG_ %1: defined twice in %2; the second is skipped</translation>
    </message>
    <message>
        <source>SG_ %1: zu viele Signale in %2</source>
        <translation>SG_ %1: too many signals in %2</translation>
    </message>
    <message>
        <source>CM_ für die Botschaft %1, die es nicht gibt</source>
        <translation>CM_ for message %1 that does not exist</translation>
    </message>
    <message>
        <source>CM_ für das Signal %1 der Botschaft %2, das es nicht gibt</source>
        <translation>CM_ for signal %1 of message %2 that does not exist</translation>
    </message>
    <message>
        <source>%1: fehlerhafter Kommentar übersprungen</source>
        <translation>%1: malformed comment skipped</translation>
    </message>
    <message>
        <source>%1: fehlerhafte Anweisung übersprungen</source>
        <translation>%1: malformed statement skipped</translation>
    </message>
    <message>
        <source>%1: ungültiger Wert &apos;%2&apos;</source>
        <translation>%1: bad value &apos;%2&apos;</translation>
    </message>
    <message>
        <source>VAL_ für die Botschaft %1, die es nicht gibt</source>
        <translation>VAL_ for message %1 that does not exist</translation>
    </message>
    <message>
        <source>VAL_ für das Signal %1, das %2 nicht hat</source>
        <translation>VAL_ for signal %1 that %2 does not have</translation>
    </message>
    <message>
        <source>SIG_VALTYPE_ für das Signal %1 der Botschaft %2, das es nicht gibt</source>
        <translation>SIG_VALTYPE_ for signal %1 of message %2 that does not exist</translation>
    </message>
    <message>
        <source>SIG_VALTYPE_ %1: eine %2-Bit-Gleitkommazahl braucht die Länge %2, nicht %3; als Ganzzahl gelesen</source>
        <translation>SIG_VALTYPE_ %1: a %2-bit float needs length %2, not %3; read as integer</translation>
    </message>
    <message>
        <source>SG_MUL_VAL_ für die Botschaft %1, die es nicht gibt</source>
        <translation>SG_MUL_VAL_ for message %1 that does not exist</translation>
    </message>
    <message>
        <source>BO_TX_BU_ für die Botschaft %1, die es nicht gibt</source>
        <translation>BO_TX_BU_ for message %1 that does not exist</translation>
    </message>
    <message>
        <source>BA_ %1 für die Botschaft %2, die es nicht gibt</source>
        <translation>BA_ %1 for message %2 that does not exist</translation>
    </message>
    <message>
        <source>BA_ %1 für das Signal %2 der Botschaft %3, das es nicht gibt</source>
        <translation>BA_ %1 for signal %2 of message %3 that does not exist</translation>
    </message>
    <message>
        <source>Namen, die mit einer Ziffer beginnen: %1 (der erste: %2); als Namen gelesen</source>
        <translation>%1 name(s) begin with a digit (first %2); read as names</translation>
    </message>
    <message>
        <source>Identifier über 0x7FF ohne das Extended-Bit (Bit 31) geschrieben: %1; als Extended gelesen</source>
        <translation>%1 identifier(s) above 0x7FF written without the extended flag (bit 31); read as extended</translation>
    </message>
    <message>
        <source>Signal %1 von %2 liegt außerhalb von %3 Bytes; es wird nicht dekodiert</source>
        <translation>signal %1 of %2 lies outside %3 bytes; it is not decoded</translation>
    </message>
    <message>
        <source>Signal %1 von %2 liegt außerhalb der Länge der Botschaft (braucht %3 Bytes, DLC %4)</source>
        <translation>signal %1 of %2 lies outside the message&apos;s length (needs %3 bytes, DLC %4)</translation>
    </message>
    <message>
        <source>SG_MUL_VAL_ nennt %1, das %2 nicht hat</source>
        <translation>SG_MUL_VAL_ names %1 that %2 does not have</translation>
    </message>
    <message>
        <source>SG_MUL_VAL_: %1 hat zwei Multiplexoren; der erste gilt</source>
        <translation>SG_MUL_VAL_: %1 has two multiplexors; the first is used</translation>
    </message>
    <message>
        <source>SG_MUL_VAL_: %1 wählt %2, ist aber nicht als Multiplexor markiert</source>
        <translation>SG_MUL_VAL_: %1 selects %2 but is not marked as multiplexor</translation>
    </message>
    <message>
        <source>Signal %1 ist mit &apos;m&apos; ohne Multiplexorwert markiert; in jedem Frame dekodiert</source>
        <translation>signal %1 is marked &apos;m&apos; without a multiplexor value; decoded in every frame</translation>
    </message>
    <message>
        <source>Signal %1 ist gemultiplext, aber %2 hat keinen Multiplexor; es wird nicht dekodiert</source>
        <translation>signal %1 is multiplexed but %2 has no multiplexor; it is not decoded</translation>
    </message>
    <message>
        <source>%1 hat %2 Multiplexoren und kein SG_MUL_VAL_; %3 gilt</source>
        <translation>%1 has %2 multiplexors and no SG_MUL_VAL_; %3 is used</translation>
    </message>
    <message>
        <source>Signal %1 wählt sich über seine Multiplexoren selbst; es wird nicht dekodiert</source>
        <translation>signal %1 selects itself through its multiplexors; it is not decoded</translation>
    </message>
    <message>
        <source>%1 hat mehr als 256 Multiplexoren; die übrigen werden nicht benutzt</source>
        <translation>%1 has more than 256 multiplexors; the rest are not used</translation>
    </message>
    <message>
        <source>Bereich [%1|%2] von %3 passt nicht zu seinen %4 Bits (%5..%6)</source>
        <translation>range [%1|%2] of %3 does not fit its %4 bits (%5..%6)</translation>
    </message>
    <message>
        <source>Signale %1 und %2 von %3 überlappen sich</source>
        <translation>signals %1 and %2 of %3 overlap</translation>
    </message>
    <message>
        <source>Weitere Signale von %2, die andere überlappen (nicht aufgeführt): %1</source>
        <translation>%1 more signals of %2 overlap others (not listed)</translation>
    </message>
    <message>
        <source>Überlappungen in %1 nur zum Teil geprüft: zu viele gemultiplexte Belegungen</source>
        <translation>overlaps in %1 checked only in part: too many multiplexed layouts</translation>
    </message>
    <message>
        <source>größer als 64 MB; so groß ist keine Datenbank, nicht gelesen</source>
        <translation>larger than 64 MB; no database is that large, not read</translation>
    </message>
    <message>
        <source>nicht lesbar: %1</source>
        <translation>cannot be read: %1</translation>
    </message>
</context>
<context>
    <name>TDiagnostic</name>
    <message>
        <source>%1: Fehler: %2</source>
        <translation>%1: error: %2</translation>
    </message>
    <message>
        <source>%1: Warnung: %2</source>
        <translation>%1: warning: %2</translation>
    </message>
</context>
<context>
    <name>TLoadedDatabases</name>
    <message>
        <source>Datenbank nicht gefunden: %1</source>
        <translation>Database not found: %1</translation>
    </message>
    <message>
        <source>; einzeln aufgelistet von: can-quarvel-log check &quot;%1&quot;</source>
        <translation>; listed one by one by: can-quarvel-log check &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Datenbank nicht lesbar: %1</source>
        <translation>Database not readable: %1</translation>
    </message>
    <message>
        <source>Datenbank geladen: %1 (%2 Botschaften, %3 Signale, %4 Fehler, %5 Warnungen)</source>
        <translation>Database loaded: %1 (%2 messages, %3 signals, %4 errors, %5 warnings)</translation>
    </message>
</context>
<context>
    <name>TSignalPicker</name>
    <message>
        <source>Signal</source>
        <translation>Signal</translation>
    </message>
    <message>
        <source>Botschaft</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Einheit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Bereich</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>Kommentar</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Botschaft wählen</source>
        <translation>Choose message</translation>
    </message>
    <message>
        <source>Signale wählen</source>
        <translation>Choose signals</translation>
    </message>
    <message>
        <source>Signal wählen</source>
        <translation>Choose signal</translation>
    </message>
    <message>
        <source>&amp;Suchen:</source>
        <translation>&amp;Search:</translation>
    </message>
    <message>
        <source>Botschaft oder ID</source>
        <translation>Message or ID</translation>
    </message>
    <message>
        <source>Signal, Botschaft oder ID</source>
        <translation>Signal, message or ID</translation>
    </message>
    <message>
        <source>Mehrere auf einmal: Häkchen setzen (Klick oder Leertaste in der Liste), dann OK. Ohne Häkchen gilt die gewählte Zeile.</source>
        <translation>Several at once: tick them (click or space bar in the list), then OK. Without ticks the selected row counts.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Keine Datenbank geladen</source>
        <translation>No database loaded</translation>
    </message>
    <message>
        <source>%1 von %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message numerus="yes">
        <source>, %n gewählt</source>
        <translation>
            <numerusform>, %n chosen</numerusform>
            <numerusform>, %n chosen</numerusform>
        </translation>
    </message>
</context>
</TS>
