<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>ColorNames</name>
    <message>
        <source>Schwarz</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>Kastanienbraun</source>
        <translation>Maroon</translation>
    </message>
    <message>
        <source>Grün</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Oliv</source>
        <translation>Olive</translation>
    </message>
    <message>
        <source>Marineblau</source>
        <translation>Navy</translation>
    </message>
    <message>
        <source>Purpur</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>Blaugrün</source>
        <translation>Teal</translation>
    </message>
    <message>
        <source>Grau</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>Silber</source>
        <translation>Silver</translation>
    </message>
    <message>
        <source>Rot</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Hellgrün</source>
        <translation>Lime</translation>
    </message>
    <message>
        <source>Gelb</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Blau</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Fuchsia</source>
        <translation>Fuchsia</translation>
    </message>
    <message>
        <source>Aqua</source>
        <translation>Aqua</translation>
    </message>
    <message>
        <source>Weiß</source>
        <translation>White</translation>
    </message>
    <message>
        <source>Blassgrün</source>
        <translation>Money Green</translation>
    </message>
    <message>
        <source>Himmelblau</source>
        <translation>Sky Blue</translation>
    </message>
    <message>
        <source>Creme</source>
        <translation>Cream</translation>
    </message>
    <message>
        <source>Mittelgrau</source>
        <translation>Medium Gray</translation>
    </message>
    <message>
        <source>Bildlaufleiste</source>
        <translation>Scroll Bar</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>Aktive Titelleiste</source>
        <translation>Active Caption</translation>
    </message>
    <message>
        <source>Inaktive Titelleiste</source>
        <translation>Inactive Caption</translation>
    </message>
    <message>
        <source>Menü</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Fenster</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Fensterrahmen</source>
        <translation>Window Frame</translation>
    </message>
    <message>
        <source>Menütext</source>
        <translation>Menu Text</translation>
    </message>
    <message>
        <source>Fenstertext</source>
        <translation>Window Text</translation>
    </message>
    <message>
        <source>Titeltext</source>
        <translation>Caption Text</translation>
    </message>
    <message>
        <source>Aktiver Rahmen</source>
        <translation>Active Border</translation>
    </message>
    <message>
        <source>Inaktiver Rahmen</source>
        <translation>Inactive Border</translation>
    </message>
    <message>
        <source>Arbeitsbereich</source>
        <translation>App Workspace</translation>
    </message>
    <message>
        <source>Markierung</source>
        <translation>Highlight</translation>
    </message>
    <message>
        <source>Markierter Text</source>
        <translation>Highlight Text</translation>
    </message>
    <message>
        <source>Schaltfläche</source>
        <translation>Button Face</translation>
    </message>
    <message>
        <source>Schaltflächenschatten</source>
        <translation>Button Shadow</translation>
    </message>
    <message>
        <source>Grauer Text</source>
        <translation>Gray Text</translation>
    </message>
    <message>
        <source>Schaltflächentext</source>
        <translation>Button Text</translation>
    </message>
    <message>
        <source>Inaktiver Titeltext</source>
        <translation>Inactive Caption Text</translation>
    </message>
    <message>
        <source>Schaltflächenlicht</source>
        <translation>Button Highlight</translation>
    </message>
    <message>
        <source>3D-Dunkelschatten</source>
        <translation>3D Dark Shadow</translation>
    </message>
    <message>
        <source>3D-Licht</source>
        <translation>3D Light</translation>
    </message>
    <message>
        <source>Quickinfo-Text</source>
        <translation>Tooltip Text</translation>
    </message>
    <message>
        <source>Quickinfo-Hintergrund</source>
        <translation>Tooltip Background</translation>
    </message>
    <message>
        <source>Verlauf aktive Titelleiste</source>
        <translation>Gradient Active Caption</translation>
    </message>
    <message>
        <source>Verlauf inaktive Titelleiste</source>
        <translation>Gradient Inactive Caption</translation>
    </message>
</context>
<context>
    <name>InstrumentFile</name>
    <message>
        <source>Instrument (*.qvm);;Alle Dateien (*)</source>
        <translation>Instrument (*.qvm);;All files (*)</translation>
    </message>
</context>
<context>
    <name>InstrumentTerm</name>
    <message>
        <source>Division durch 0.</source>
        <translation>Division by 0.</translation>
    </message>
    <message>
        <source>Der Quotient passt nicht in 32 Bit (-2147483648 / -1).</source>
        <translation>The quotient does not fit into 32 bits (-2147483648 / -1).</translation>
    </message>
    <message>
        <source>Der Term ist zu lang oder zu tief geschachtelt.</source>
        <translation>The term is too long or nested too deeply.</translation>
    </message>
    <message>
        <source>Ein Operand fehlt (leerer Term, Vorzeichen, zwei Operatoren hintereinander oder leere Klammern).</source>
        <translation>An operand is missing (empty term, sign, two operators in a row or empty parentheses).</translation>
    </message>
    <message>
        <source>Division durch 0, wenn alle Datenbytes 0 sind (d0 bis d63 = 0).</source>
        <translation>Division by 0 when all data bytes are 0 (d0 to d63 = 0).</translation>
    </message>
</context>
<context>
    <name>InstrumentWindowSupport</name>
    <message>
        <source>Instrumenten-Einstellungen laden</source>
        <translation>Load instrument settings</translation>
    </message>
    <message>
        <source>Instrumenten-Einstellungen speichern</source>
        <translation>Save instrument settings</translation>
    </message>
    <message>
        <source>Es ist keine CAN-Datenbank geladen (&quot;Datei&quot; &gt; &quot;Datenbank laden...&quot;).</source>
        <translation>No CAN database is loaded (&quot;File&quot; &gt; &quot;Load database...&quot;).</translation>
    </message>
</context>
<context>
    <name>QMdiSubWindow</name>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Ma&amp;ximize</source>
        <translation>Ma&amp;ximize</translation>
    </message>
</context>
<context>
    <name>SignalBinding</name>
    <message>
        <source>der Berechnungs-Term gilt</source>
        <translation>the calculation term applies</translation>
    </message>
    <message>
        <source>die LED zeigt ihr Bit</source>
        <translation>the LED shows its bit</translation>
    </message>
    <message>
        <source>%1: Signal &quot;%2&quot; fehlt in den geladenen Datenbanken, %3.</source>
        <translation>%1: signal &quot;%2&quot; is missing from the loaded databases; %3.</translation>
    </message>
    <message>
        <source>%1: Kanal &quot;%2&quot; ist nicht eingerichtet, das Instrument zeigt nichts.</source>
        <translation>%1: channel &quot;%2&quot; is not set up; the instrument shows nothing.</translation>
    </message>
</context>
<context>
    <name>TAnalogInstrumentForm</name>
    <message>
        <source>Analog Instrument</source>
        <translation>Analog gauge</translation>
    </message>
</context>
<context>
    <name>TAnalogKonfigForm</name>
    <message>
        <source>Skala</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Unterer Bereich</source>
        <translation>Min range</translation>
    </message>
    <message>
        <source>Mittlerer Bereich</source>
        <translation>Mid range</translation>
    </message>
    <message>
        <source>Oberer Bereich</source>
        <translation>Max range</translation>
    </message>
    <message>
        <source>Min. Wert</source>
        <translation>Min. value</translation>
    </message>
    <message>
        <source>Max. Wert</source>
        <translation>Max. value</translation>
    </message>
    <message>
        <source>Hauptteilung</source>
        <translation>Major ticks</translation>
    </message>
    <message>
        <source>Unterteilung</source>
        <translation>Minor ticks</translation>
    </message>
    <message>
        <source>Min - Mid Wert</source>
        <translation>Min - mid value</translation>
    </message>
    <message>
        <source>Mid - Max Wert</source>
        <translation>Mid - max value</translation>
    </message>
</context>
<context>
    <name>TBitIndikatorForm</name>
    <message>
        <source>Bit Indikator</source>
        <translation>Bit indicator</translation>
    </message>
    <message>
        <source>Konfiguration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Aktiv</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>TBitKonfigForm</name>
    <message>
        <source>Bezeichnung</source>
        <translation>Caption</translation>
    </message>
    <message>
        <source>Farbe</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Byte</source>
        <translation>Byte</translation>
    </message>
    <message>
        <source>Bit</source>
        <translation>Bit</translation>
    </message>
    <message>
        <source>Bit Indikator Konfiguration</source>
        <translation>Bit indicator configuration</translation>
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
        <source>Laden</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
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
        <source>Signal...</source>
        <translation>Signal...</translation>
    </message>
    <message>
        <source>Signal lösen</source>
        <translation>Unbind signal</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>LEDs</source>
        <translation>LEDs</translation>
    </message>
    <message>
        <source>LED &quot;%1&quot;: Byte %2, Bit %3</source>
        <translation>LED &quot;%1&quot;: byte %2, bit %3</translation>
    </message>
    <message>
        <source>LED &quot;%1&quot;: Signal %2 = %3</source>
        <translation>LED &quot;%1&quot;: signal %2 = %3</translation>
    </message>
    <message>
        <source>LED &quot;%1&quot;: Signal %2</source>
        <translation>LED &quot;%1&quot;: signal %2</translation>
    </message>
    <message>
        <source>Wert von %1</source>
        <translation>Value of %1</translation>
    </message>
    <message>
        <source>Die LED leuchtet, wenn %1 gleich ist:</source>
        <translation>The LED lights when %1 equals:</translation>
    </message>
    <message>
        <source>Eine LED zeigt ein 1-Bit-Signal oder einen Eintrag einer Wertetabelle; &quot;%1&quot; hat %2 Bits und keine Wertetabelle.</source>
        <translation>An LED shows a 1-bit signal or an entry of a value table; &quot;%1&quot; has %2 bits and no value table.</translation>
    </message>
</context>
<context>
    <name>TInstrumentFileDialog</name>
    <message>
        <source>Kanal</source>
        <translation>Channel</translation>
    </message>
</context>
<context>
    <name>TInstrumentKonfigDialog</name>
    <message>
        <source>Instrumenten Konfiguration</source>
        <translation>Instrument configuration</translation>
    </message>
    <message>
        <source>klein</source>
        <translation>small</translation>
    </message>
    <message>
        <source>mittel</source>
        <translation>medium</translation>
    </message>
    <message>
        <source>groß</source>
        <translation>large</translation>
    </message>
    <message>
        <source>Signal...</source>
        <translation>Signal...</translation>
    </message>
    <message>
        <source>Signal lösen</source>
        <translation>Unbind signal</translation>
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
        <source>Laden</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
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
        <source>Berechnungs-Term</source>
        <translation>Calculation term</translation>
    </message>
    <message>
        <source>Farbe</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Signal</source>
        <translation>Signal</translation>
    </message>
    <message>
        <source>keins (Berechnungs-Term)</source>
        <translation>none (calculation term)</translation>
    </message>
    <message>
        <source>Das Signal %1 bestimmt den Wert; &quot;Signal lösen&quot; gibt den Berechnungs-Term wieder frei.</source>
        <translation>The signal %1 decides the value; &quot;Unbind signal&quot; frees the calculation term again.</translation>
    </message>
</context>
<context>
    <name>TIntTerm</name>
    <message>
        <source>Im Berechnungs Term ist ein Fehler aufgetretten:</source>
        <translation>An error occurred in the calculation term:</translation>
    </message>
    <message>
        <source>Klammer nicht geöffnet.</source>
        <translation>Parenthesis not opened.</translation>
    </message>
    <message>
        <source>Öffnende Klammer gefunden, die nicht geschlossen wird.</source>
        <translation>Opening parenthesis found that is not closed.</translation>
    </message>
    <message>
        <source>Syntax Fehler, Variable &quot;%1&quot; unbekannt.</source>
        <translation>Syntax error, variable &quot;%1&quot; unknown.</translation>
    </message>
    <message>
        <source>Syntax Fehler, &quot;%1&quot; ist keine gültige Zahl.</source>
        <translation>Syntax error, &quot;%1&quot; is not a valid number.</translation>
    </message>
</context>
<context>
    <name>TOszillogrammForm</name>
    <message>
        <source>Oszillogramm</source>
        <translation>Oscillogram</translation>
    </message>
    <message>
        <source>Aktiv</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Empfang Aktiv</source>
        <translation>Receiving active</translation>
    </message>
    <message>
        <source>Daten Speichern</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>Daten löschen</source>
        <translation>Clear data</translation>
    </message>
    <message>
        <source>Konfigurieren</source>
        <translation>Configure</translation>
    </message>
    <message>
        <source>Konfiguration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Daten-Log speichern</source>
        <translation>Save data log</translation>
    </message>
    <message>
        <source>Daten-Log (*.csv);;Alle Dateien (*)</source>
        <translation>Data log (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; kann nicht angelegt werden: %2</source>
        <translation>The file &quot;%1&quot; cannot be created: %2</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht geschrieben werden: %2</source>
        <translation>The file &quot;%1&quot; could not be written: %2</translation>
    </message>
</context>
<context>
    <name>TTermInstrumentForm</name>
    <message>
        <source>Konfigurieren</source>
        <translation>Configure</translation>
    </message>
    <message>
        <source>Aktiv</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>TWertAnzeigeForm</name>
    <message>
        <source>Wert Anzeige</source>
        <translation>Value display</translation>
    </message>
</context>
<context>
    <name>TWerteKonfigForm</name>
    <message>
        <source>Layout</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>Nachkommastellen</source>
        <translation>Decimal places</translation>
    </message>
</context>
<context>
    <name>TermPreview</name>
    <message>
        <source>Vorschau: noch keine Nachricht mit dieser ID empfangen</source>
        <translation>Preview: no message with this ID received yet</translation>
    </message>
    <message>
        <source>Vorschau (letzte Nachricht): %1</source>
        <translation>Preview (last message): %1</translation>
    </message>
    <message>
        <source>Fehler bei Zeichen %1: %2</source>
        <translation>Error at character %1: %2</translation>
    </message>
    <message>
        <source>Fehler: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Vorschau: die letzte Nachricht dieser ID trägt das Signal nicht</source>
        <translation>Preview: the last message of this ID does not carry the signal</translation>
    </message>
</context>
</TS>
