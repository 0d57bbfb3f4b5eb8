<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>TKurveDialog</name>
    <message>
        <source>Kurve</source>
        <translation>Curve</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Signal:</source>
        <translation>Signal:</translation>
    </message>
    <message>
        <source>Identifier:</source>
        <translation>Identifier:</translation>
    </message>
    <message>
        <source>Term:</source>
        <translation>Term:</translation>
    </message>
    <message>
        <source>Kanal:</source>
        <translation>Channel:</translation>
    </message>
    <message>
        <source>Einheit:</source>
        <translation>Unit:</translation>
    </message>
    <message>
        <source>Farbe:</source>
        <translation>Color:</translation>
    </message>
    <message>
        <source>Automatisch</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Wertachse:</source>
        <translation>Value axis:</translation>
    </message>
    <message>
        <source>Minimum:</source>
        <translation>Minimum:</translation>
    </message>
    <message>
        <source>Maximum:</source>
        <translation>Maximum:</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Das Minimum muss kleiner als das Maximum sein.</source>
        <translation>The minimum must be less than the maximum.</translation>
    </message>
</context>
<context>
    <name>TSignalverlaufForm</name>
    <message>
        <source>Signalverlauf</source>
        <translation>Signal plot</translation>
    </message>
    <message>
        <source>Signal...</source>
        <translation>Signal...</translation>
    </message>
    <message>
        <source>Kurven von Signalen der geladenen Datenbanken (mehrere auf einmal)</source>
        <translation>Curves of signals of the loaded databases (several at once)</translation>
    </message>
    <message>
        <source>Term...</source>
        <translation>Term...</translation>
    </message>
    <message>
        <source>Kurve aus einem Term über die Datenbytes eines Identifiers</source>
        <translation>Curve from a term over the data bytes of an identifier</translation>
    </message>
    <message>
        <source>Bearbeiten...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source> Zeitfenster: </source>
        <translation> Time window: </translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Cursor</source>
        <translation>Cursor</translation>
    </message>
    <message>
        <source>Senkrechte Linie, die die Werte aller Kurven zu ihrer Zeit zeigt</source>
        <translation>Vertical line that shows the values of all curves at its time</translation>
    </message>
    <message>
        <source>CSV...</source>
        <translation>CSV...</translation>
    </message>
    <message>
        <source>Die gezeigten Daten als CSV speichern</source>
        <translation>Save the data shown as CSV</translation>
    </message>
    <message>
        <source>PNG...</source>
        <translation>PNG...</translation>
    </message>
    <message>
        <source>Das Bild als PNG speichern</source>
        <translation>Save the picture as PNG</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Alle aufgezeichneten Werte löschen</source>
        <translation>Delete all recorded values</translation>
    </message>
    <message>
        <source>Zeit [s]</source>
        <translation>Time [s]</translation>
    </message>
    <message>
        <source>Zurück durch alles Aufgezeichnete</source>
        <translation>Back through everything recorded</translation>
    </message>
    <message>
        <source>Kurve</source>
        <translation>Curve</translation>
    </message>
    <message>
        <source>Wert</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Einheit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Signalverlauf: Das Signal &quot;%1&quot; ist in keiner geladenen Datenbank.</source>
        <translation>Signal plot: the signal &quot;%1&quot; is in no loaded database.</translation>
    </message>
    <message>
        <source>Signalverlauf: Der Kanal &quot;%1&quot; ist nicht eingerichtet, seine Kurven bleiben leer.</source>
        <translation>Signal plot: the channel &quot;%1&quot; is not set up; its curves stay empty.</translation>
    </message>
    <message>
        <source>Kurve %1</source>
        <translation>Curve %1</translation>
    </message>
    <message>
        <source>Wert bei Cursor</source>
        <translation>Value at cursor</translation>
    </message>
    <message>
        <source>%1 (fehlt)</source>
        <translation>%1 (missing)</translation>
    </message>
    <message>
        <source>Signalverlauf, Kurve &quot;%1&quot;: %2</source>
        <translation>Signal plot, curve &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Gezeigte Daten speichern</source>
        <translation>Save data shown</translation>
    </message>
    <message>
        <source>CSV Dateien (*.csv);;Alle Dateien (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Signalverlauf.csv</source>
        <translation>SignalPlot.csv</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht geschrieben werden: %2</source>
        <translation>The file &quot;%1&quot; could not be written: %2</translation>
    </message>
    <message>
        <source>Bild speichern</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>PNG Bilder (*.png);;Alle Dateien (*)</source>
        <translation>PNG images (*.png);;All files (*)</translation>
    </message>
    <message>
        <source>Signalverlauf.png</source>
        <translation>SignalPlot.png</translation>
    </message>
</context>
</TS>
