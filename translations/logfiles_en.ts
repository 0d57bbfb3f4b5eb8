<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>ChannelAssignment</name>
    <message>
        <source> (kein Kanal dieses Namens oder dieser Nummer)</source>
        <translation> (no channel of this name or number)</translation>
    </message>
</context>
<context>
    <name>ConvertLog</name>
    <message>
        <source>Eingabe und Ausgabe sind dieselbe Datei: &quot;%1&quot;</source>
        <translation>Input and output are the same file: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; konnte nicht gelesen werden: %2</source>
        <translation>The file &quot;%1&quot; could not be read: %2</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; enthält keinen Frame</source>
        <translation>The file &quot;%1&quot; holds no frame</translation>
    </message>
</context>
<context>
    <name>TBlfReader</name>
    <message>
        <source>BLF-Datei beschädigt bei Byte %1: %2; gelesen bis dahin</source>
        <translation>BLF file damaged at byte %1: %2; read up to there</translation>
    </message>
    <message>
        <source>kein BLF-Dateikopf</source>
        <translation>no BLF file header</translation>
    </message>
    <message>
        <source>unmögliche Kopfgröße</source>
        <translation>impossible header size</translation>
    </message>
    <message>
        <source>Datei endet im Dateikopf</source>
        <translation>file ends in the file header</translation>
    </message>
    <message>
        <source>letztes Objekt unvollständig</source>
        <translation>last object incomplete</translation>
    </message>
    <message>
        <source>Datei endet im Objektkopf</source>
        <translation>file ends in an object header</translation>
    </message>
    <message>
        <source>kein Objekt</source>
        <translation>no object</translation>
    </message>
    <message>
        <source>unmögliche Objektgröße %1</source>
        <translation>impossible object size %1</translation>
    </message>
    <message>
        <source>Datei endet im Objekt</source>
        <translation>file ends in an object</translation>
    </message>
    <message>
        <source>Container zu kurz</source>
        <translation>container too short</translation>
    </message>
    <message>
        <source>unmögliche Containergröße %1</source>
        <translation>impossible container size %1</translation>
    </message>
    <message>
        <source>komprimierte Daten fehlerhaft</source>
        <translation>compressed data faulty</translation>
    </message>
    <message>
        <source>unbekannte Kompression %1</source>
        <translation>unknown compression %1</translation>
    </message>
    <message>
        <source>kein Objekt im Container</source>
        <translation>no object in the container</translation>
    </message>
</context>
<context>
    <name>TFileError</name>
    <message>
        <source>Datei oder Ordner nicht vorhanden</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>Keine Berechtigung</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>Vorgang nicht erlaubt</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>Ein Teil des Pfades ist kein Ordner</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <source>Das ist ein Ordner</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>Kein Speicherplatz mehr auf dem Gerät</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>Speicherkontingent überschritten</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>Schreibgeschütztes Dateisystem</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>Der Dateiname ist zu lang</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>Die Datei gibt es schon</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>Zu viele offene Dateien</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>Zu viele offene Dateien im System</source>
        <translation>Too many open files in system</translation>
    </message>
    <message>
        <source>Zu viele symbolische Verknüpfungen im Pfad</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>Die Datei ist in Benutzung</source>
        <translation>The file is in use</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>Ein-/Ausgabefehler des Datenträgers</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>Gerät nicht vorhanden</source>
        <translation>No such device</translation>
    </message>
    <message>
        <source>Lesefehler</source>
        <translation>Read error</translation>
    </message>
    <message>
        <source>Schreibfehler</source>
        <translation>Write error</translation>
    </message>
    <message>
        <source>Nicht genug Speicher oder Platz</source>
        <translation>Not enough memory or space</translation>
    </message>
    <message>
        <source>Die Datei lässt sich nicht öffnen</source>
        <translation>The file cannot be opened</translation>
    </message>
    <message>
        <source>Unbekannter Fehler</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>TLogWriter</name>
    <message>
        <source>ein Frame liegt mehr als 4294967295 ms (49,7 Tage) nach dem ersten; ein Empfangslog kann seine Zeit nicht aufnehmen</source>
        <translation>a frame lies more than 4294967295 ms (49.7 days) after the first; a receive log cannot hold its time</translation>
    </message>
</context>
<context>
    <name>TPcapReader</name>
    <message>
        <source>Keine lesbare pcap- oder pcapng-Datei: %1</source>
        <translation>No readable pcap or pcapng file: %1</translation>
    </message>
    <message>
        <source>Aufzeichnung beschädigt bei Byte %1: %2; gelesen bis dahin</source>
        <translation>Capture damaged at byte %1: %2; read up to there</translation>
    </message>
</context>
<context>
    <name>TWriteTarget</name>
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
