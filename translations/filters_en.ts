<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>TFilterBar</name>
    <message>
        <source>Filter (Eingabetaste übernimmt):
100, 200-2FF, 18FF0000/1FFF0000 – IDs hexadezimal, Bereich, ID/Maske
!7DF oder block 7DF – zurückhalten
msg:Engine* – Botschaften der Datenbank (* und ?)
EngineRPM &gt; 3000, Gear == &quot;R&quot; – Signalbedingungen
data:11 22 ?? 44 – Datenbytes (bis 64)
@2, @PT, ch:Chassis – Kanal (Nummer ab 1 oder Name)
type:fd, type:brs, type:esi, type:tx – Art der Nachricht
„,“ oder „or“ trennt Einträge, „and“ verknüpft, „not“ verneint</source>
        <translation>Filter (Enter applies):
100, 200-2FF, 18FF0000/1FFF0000 – IDs in hex, range, ID/mask
!7DF or block 7DF – hold back
msg:Engine* – messages of the database (* and ?)
EngineRPM &gt; 3000, Gear == &quot;R&quot; – signal conditions
data:11 22 ?? 44 – data bytes (up to 64)
@2, @PT, ch:Chassis – channel (number from 1 or name)
type:fd, type:brs, type:esi, type:tx – kind of message
&quot;,&quot; or &quot;or&quot; separates items, &quot;and&quot; combines, &quot;not&quot; negates</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>z. B. 100-1FF, !150, msg:Engine*, EngineRPM &gt; 3000</source>
        <translation>e.g. 100-1FF, !150, msg:Engine*, EngineRPM &gt; 3000</translation>
    </message>
    <message>
        <source>Eingabetaste übernimmt den Filter.</source>
        <translation>Enter applies the filter.</translation>
    </message>
    <message>
        <source>Zurückgehalten: %1</source>
        <translation>Held back: %1</translation>
    </message>
    <message>
        <source>Filter nicht wirksam – %1</source>
        <translation>Filter not in effect – %1</translation>
    </message>
    <message>
        <source>Der Filter ist fehlerhaft und nicht wirksam:
%1

%2</source>
        <translation>The filter is faulty and not in effect:
%1

%2</translation>
    </message>
</context>
<context>
    <name>TFilterError</name>
    <message>
        <source>Zeichen %1: %2</source>
        <translation>Character %1: %2</translation>
    </message>
</context>
<context>
    <name>TFrameFilter</name>
    <message>
        <source>Hier wird „,“, „or“ oder „and“ erwartet.</source>
        <translation>Expected &quot;,&quot;, &quot;or&quot; or &quot;and&quot; here.</translation>
    </message>
    <message>
        <source>Hier fehlt ein Eintrag.</source>
        <translation>An item is missing here.</translation>
    </message>
    <message>
        <source>Der Ausdruck endet zu früh.</source>
        <translation>The expression ends too early.</translation>
    </message>
    <message>
        <source>„%1“ ist hier nicht erlaubt; erwartet wird eine ID, msg:, data:, @Kanal, type: oder ein Signal.</source>
        <translation>&quot;%1&quot; is not allowed here; expected an ID, msg:, data:, @channel, type: or a signal.</translation>
    </message>
    <message>
        <source>„%1“ ist keine ID; für ein Signal fehlt der Vergleich (z. B. %1 &gt; 10), für eine Botschaft „msg:“.</source>
        <translation>&quot;%1&quot; is no ID; a signal needs a comparison (e.g. %1 &gt; 10), a message &quot;msg:&quot;.</translation>
    </message>
    <message>
        <source>„%1“ ist keine hexadezimale ID.</source>
        <translation>&quot;%1&quot; is no hexadecimal ID.</translation>
    </message>
    <message>
        <source>Die ID %1 ist größer als 1FFFFFFF.</source>
        <translation>The ID %1 is larger than 1FFFFFFF.</translation>
    </message>
    <message>
        <source>Nach „-“ fehlt das Ende des Bereichs.</source>
        <translation>The end of the range is missing after &quot;-&quot;.</translation>
    </message>
    <message>
        <source>Nach „/“ fehlt die Maske.</source>
        <translation>The mask is missing after &quot;/&quot;.</translation>
    </message>
    <message>
        <source>Im Bereich %1-%2 ist der Anfang größer als das Ende.</source>
        <translation>In the range %1-%2 the start is larger than the end.</translation>
    </message>
    <message>
        <source>Nach „msg:“ fehlt der Name einer Botschaft.</source>
        <translation>A message name is missing after &quot;msg:&quot;.</translation>
    </message>
    <message>
        <source>Botschaftsnamen brauchen eine geladene Datenbank.</source>
        <translation>Message names need a loaded database.</translation>
    </message>
    <message>
        <source>Keine Botschaft der geladenen Datenbanken heißt „%1“.</source>
        <translation>No message of the loaded databases is called &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>„%1“ ist kein Datenbyte (zwei Hex-Ziffern oder „??“).</source>
        <translation>&quot;%1&quot; is no data byte (two hex digits or &quot;??&quot;).</translation>
    </message>
    <message>
        <source>Nach „data:“ fehlen die Datenbytes (z. B. data:11 22 ?? 44).</source>
        <translation>The data bytes are missing after &quot;data:&quot; (e.g. data:11 22 ?? 44).</translation>
    </message>
    <message>
        <source>Ein Frame hat höchstens 64 Datenbytes.</source>
        <translation>A frame has at most 64 data bytes.</translation>
    </message>
    <message>
        <source>Hier fehlt ein Kanal: seine Nummer ab 1 oder sein Name (z. B. @2).</source>
        <translation>A channel is missing here: its number from 1 or its name (e.g. @2).</translation>
    </message>
    <message>
        <source>Kanäle zählen von 1 bis %1.</source>
        <translation>Channels count from 1 to %1.</translation>
    </message>
    <message>
        <source>Keinen Kanal „%1“: hier zählen nur Nummern ab 1.</source>
        <translation>No channel &quot;%1&quot;: only numbers from 1 count here.</translation>
    </message>
    <message>
        <source>Keinen Kanal „%1“: die Kanäle heißen %2.</source>
        <translation>No channel &quot;%1&quot;: the channels are called %2.</translation>
    </message>
    <message>
        <source>Nach „type:“ steht fd, classic, brs, esi, ext, std, rtr, tx oder rx.</source>
        <translation>After &quot;type:&quot; comes fd, classic, brs, esi, ext, std, rtr, tx or rx.</translation>
    </message>
    <message>
        <source>Das schließende Anführungszeichen fehlt.</source>
        <translation>The closing quotation mark is missing.</translation>
    </message>
    <message>
        <source>Texte lassen sich nur mit == und != vergleichen.</source>
        <translation>Texts can only be compared with == and !=.</translation>
    </message>
    <message>
        <source>Signalbedingungen brauchen eine geladene Datenbank.</source>
        <translation>Signal conditions need a loaded database.</translation>
    </message>
    <message>
        <source>Kein Signal der geladenen Datenbanken heißt „%1“.</source>
        <translation>No signal of the loaded databases is called &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>„%1“ steht in keiner Wertetabelle von %2.</source>
        <translation>&quot;%1&quot; is in no value table of %2.</translation>
    </message>
    <message>
        <source>Nach dem Vergleich fehlt ein Wert (Zahl oder &quot;Text&quot;).</source>
        <translation>A value is missing after the comparison (number or &quot;text&quot;).</translation>
    </message>
    <message>
        <source>„%1“ ist keine Zahl (Dezimalpunkt, z. B. 12.5).</source>
        <translation>&quot;%1&quot; is no number (decimal point, e.g. 12.5).</translation>
    </message>
    <message>
        <source>Zahlen werden mit Dezimalpunkt geschrieben (3.5); „,“ trennt Einträge.</source>
        <translation>Numbers are written with a decimal point (3.5); &quot;,&quot; separates items.</translation>
    </message>
</context>
</TS>
