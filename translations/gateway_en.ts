<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Gateway</name>
    <message>
        <source>Kanal %1 gibt es nicht</source>
        <translation>There is no channel %1</translation>
    </message>
    <message>
        <source>Von und Nach sind derselbe Kanal</source>
        <translation>From and To are the same channel</translation>
    </message>
    <message>
        <source>Filter: %1</source>
        <translation>Filter: %1</translation>
    </message>
</context>
<context>
    <name>TGatewayForm</name>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>Aktiv</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Von</source>
        <translation>From</translation>
    </message>
    <message>
        <source>Nach</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Neue ID</source>
        <translation>New ID</translation>
    </message>
    <message>
        <source>Weitergeleitet</source>
        <translation>Forwarded</translation>
    </message>
    <message>
        <source>Abgewiesen</source>
        <translation>Refused</translation>
    </message>
    <message>
        <source>Zustand</source>
        <translation>State</translation>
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
        <source>Regel aktiv</source>
        <translation>Rule active</translation>
    </message>
    <message>
        <source>alle Frames</source>
        <translation>all frames</translation>
    </message>
    <message>
        <source>Filter wie in der Empfangsliste, z. B. 100-1FF, msg:Motor*, type:fd</source>
        <translation>Filter as in the receive list, e.g. 100-1FF, msg:Motor*, type:fd</translation>
    </message>
    <message>
        <source>wie empfangen</source>
        <translation>as received</translation>
    </message>
    <message>
        <source>Neuer Identifier (hex), über 7FF erweitert; leer: der empfangene</source>
        <translation>New identifier (hex), extended above 7FF; empty: the one received</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
    <message>
        <source>leitet weiter</source>
        <translation>forwarding</translation>
    </message>
    <message>
        <source>Ein Gateway braucht zwei Kanäle (Einstellungen &gt; Kanäle...).</source>
        <translation>A gateway needs two channels (Settings &gt; Channels...).</translation>
    </message>
    <message>
        <source>Gateway: Regeln nicht gespeichert: %1</source>
        <translation>Gateway: rules not saved: %1</translation>
    </message>
    <message>
        <source>vom Adapter abgewiesen: %1, Warteschlange voll: %2</source>
        <translation>refused by the adapter: %1, queue full: %2</translation>
    </message>
    <message>
        <source>Regeln, die weiterleiten: %1 (solange dieses Fenster offen ist)</source>
        <translation>Rules forwarding: %1 (while this window is open)</translation>
    </message>
</context>
</TS>
