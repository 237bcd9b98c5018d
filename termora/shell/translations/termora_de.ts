<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MainMenu</name>
    <message>
        <source>&amp;Host</source>
        <translation>&amp;Host</translation>
    </message>
    <message>
        <source>&amp;Connect...</source>
        <translation>&amp;Verbinden...</translation>
    </message>
    <message>
        <source>Cl&amp;ose</source>
        <translation>Sch&amp;ließen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Print Screen</source>
        <translation>Bildschirm &amp;drucken</translation>
    </message>
    <message>
        <source>Print Pre&amp;view</source>
        <translation>Druck&amp;vorschau</translation>
    </message>
    <message>
        <source>P&amp;rint Setup...</source>
        <translation>Drucker&amp;einrichtung...</translation>
    </message>
    <message>
        <source>Close PrintScreen File</source>
        <translation>Bildschirmdruckdatei schließen</translation>
    </message>
    <message>
        <source>&amp;File Transfer...</source>
        <translation>&amp;Dateiübertragung...</translation>
    </message>
    <message>
        <source>C&amp;ancel File Transfer</source>
        <translation>Dateiübertragung &amp;abbrechen</translation>
    </message>
    <message>
        <source>Start Orvane FTP</source>
        <translation>Orvane FTP starten</translation>
    </message>
    <message>
        <source>R&amp;un Script</source>
        <translation>Skript a&amp;usführen</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>Edi&amp;t Script</source>
        <translation>Skript &amp;bearbeiten</translation>
    </message>
    <message>
        <source>Ca&amp;ncel Script</source>
        <translation>Skript abbreche&amp;n</translation>
    </message>
    <message>
        <source>&amp;Enable Logging</source>
        <translation>Protokollierung &amp;einschalten</translation>
    </message>
    <message>
        <source>&amp;Disable Logging</source>
        <translation>Protokollierung &amp;ausschalten</translation>
    </message>
    <message>
        <source>Desktop Shortc&amp;ut...</source>
        <translation>Desktop-&amp;Verknüpfung...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>Cut App&amp;end</source>
        <translation>Ausschneiden und an&amp;hängen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy &amp;Append</source>
        <translation>Kopieren und &amp;anhängen</translation>
    </message>
    <message>
        <source>Copy As Ima&amp;ge</source>
        <translation>Als &amp;Bild kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>Paste C&amp;ontinue</source>
        <translation>Einfügen &amp;fortsetzen</translation>
    </message>
    <message>
        <source>Select A&amp;ll</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;Deselect</source>
        <translation>Auswahl au&amp;fheben</translation>
    </message>
    <message>
        <source>Pr&amp;int Clipboard</source>
        <translation>Zwischenablage &amp;drucken</translation>
    </message>
    <message>
        <source>Sa&amp;ve Clipboard</source>
        <translation>Zwischenablage &amp;speichern</translation>
    </message>
    <message>
        <source>Clea&amp;r Clipboard</source>
        <translation>Zwischenablage &amp;leeren</translation>
    </message>
    <message>
        <source>Cop&amp;y Options</source>
        <translation>Kopier&amp;optionen</translation>
    </message>
    <message>
        <source>Change Field &amp;Attribute to Tab</source>
        <translation>Feld&amp;attribut in Tabulator umwandeln</translation>
    </message>
    <message>
        <source>Change &amp;Spaces to Tab</source>
        <translation>&amp;Leerzeichen in Tabulator umwandeln</translation>
    </message>
    <message>
        <source>&amp;Prefix Copy Append with Newline</source>
        <translation>Angehängtes Kopieren mit &amp;Zeilenumbruch beginnen</translation>
    </message>
    <message>
        <source>Auto &amp;Copy After Select</source>
        <translation>Nach Auswahl automatisch &amp;kopieren</translation>
    </message>
    <message>
        <source>&amp;Remove Trailing Spaces</source>
        <translation>Leerzeichen am Ende &amp;entfernen</translation>
    </message>
    <message>
        <source>Copy All if &amp;No Selection</source>
        <translation>Alles kopieren, wenn &amp;nichts ausgewählt ist</translation>
    </message>
    <message>
        <source>Pa&amp;ste Options</source>
        <translation>Einfüge&amp;optionen</translation>
    </message>
    <message>
        <source>&amp;Block Mode</source>
        <translation>&amp;Blockmodus</translation>
    </message>
    <message>
        <source>Block Mode with &amp;Word-Wrap</source>
        <translation>Blockmodus mit &amp;Wortumbruch</translation>
    </message>
    <message>
        <source>&amp;Overlay Block Mode</source>
        <translation>Ü&amp;berlagernder Blockmodus</translation>
    </message>
    <message>
        <source>&amp;Stream Mode</source>
        <translation>&amp;Datenstrommodus</translation>
    </message>
    <message>
        <source>&amp;Move Cursor After Paste</source>
        <translation>Cursor nach Einfügen &amp;bewegen</translation>
    </message>
    <message>
        <source>&amp;Replace Tab with Space</source>
        <translation>Tabulator durch Leerzeichen &amp;ersetzen</translation>
    </message>
    <message>
        <source>&amp;Erase EOF After Paste</source>
        <translation>Nach Einfügen bis Feldende &amp;löschen</translation>
    </message>
    <message>
        <source>Selectio&amp;n</source>
        <translation>Aus&amp;wahl</translation>
    </message>
    <message>
        <source>&amp;Reverse Video</source>
        <translation>&amp;Invertierte Darstellung</translation>
    </message>
    <message>
        <source>Rubber &amp;Band</source>
        <translation>&amp;Gummiband</translation>
    </message>
    <message>
        <source>&amp;Word Wrap</source>
        <translation>&amp;Wortumbruch</translation>
    </message>
    <message>
        <source>Word Wrap Insert Mode</source>
        <translation>Wortumbruch im Einfügemodus</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Standard Toolbar</source>
        <translation>&amp;Standard-Symbolleiste</translation>
    </message>
    <message>
        <source>&amp;Keypad Toolbar</source>
        <translation>&amp;Tastenfeld-Symbolleiste</translation>
    </message>
    <message>
        <source>C&amp;ustom Toolbar</source>
        <translation>&amp;Benutzerdefinierte Symbolleiste</translation>
    </message>
    <message>
        <source>Special C&amp;haracters Toolbar</source>
        <translation>&amp;Sonderzeichen-Symbolleiste</translation>
    </message>
    <message>
        <source>Status &amp;Bar</source>
        <translation>Status&amp;leiste</translation>
    </message>
    <message>
        <source>&amp;Operator Information Area</source>
        <translation>&amp;Bedienerinformationsbereich</translation>
    </message>
    <message>
        <source>&amp;Full Screen</source>
        <translation>&amp;Vollbild</translation>
    </message>
    <message>
        <source>&amp;Response Time...</source>
        <translation>&amp;Antwortzeit...</translation>
    </message>
    <message>
        <source>&amp;Next Session</source>
        <translation>&amp;Nächste Sitzung</translation>
    </message>
    <message>
        <source>&amp;Previous Session</source>
        <translation>&amp;Vorherige Sitzung</translation>
    </message>
    <message>
        <source>Next &amp;Window</source>
        <translation>Nächstes &amp;Fenster</translation>
    </message>
    <message>
        <source>Pre&amp;vious Window</source>
        <translation>Vorheriges F&amp;enster</translation>
    </message>
    <message>
        <source>&amp;Setup</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Sessions...</source>
        <translation>&amp;Sitzungen...</translation>
    </message>
    <message>
        <source>&amp;Host...</source>
        <translation>&amp;Host...</translation>
    </message>
    <message>
        <source>&amp;Terminal...</source>
        <translation>&amp;Terminal...</translation>
    </message>
    <message>
        <source>&amp;Colors...</source>
        <translation>&amp;Farben...</translation>
    </message>
    <message>
        <source>&amp;Display...</source>
        <translation>&amp;Anzeige...</translation>
    </message>
    <message>
        <source>&amp;Printer...</source>
        <translation>&amp;Drucker...</translation>
    </message>
    <message>
        <source>&amp;Keyboard...</source>
        <translation>&amp;Tastatur...</translation>
    </message>
    <message>
        <source>T&amp;oolbars...</source>
        <translation>S&amp;ymbolleisten...</translation>
    </message>
    <message>
        <source>Pro&amp;xy Server...</source>
        <translation>Pro&amp;xyserver...</translation>
    </message>
    <message>
        <source>S&amp;ecurity...</source>
        <translation>S&amp;icherheit...</translation>
    </message>
    <message>
        <source>Screen &amp;Font...</source>
        <translation>Bildschirm&amp;schriftart...</translation>
    </message>
    <message>
        <source>&amp;Larger Font</source>
        <translation>&amp;Größere Schrift</translation>
    </message>
    <message>
        <source>S&amp;maller Font</source>
        <translation>&amp;Kleinere Schrift</translation>
    </message>
    <message>
        <source>P&amp;references...</source>
        <translation>&amp;Voreinstellungen...</translation>
    </message>
    <message>
        <source>&amp;Macros</source>
        <translation>&amp;Makros</translation>
    </message>
    <message>
        <source>&amp;Start Recording</source>
        <translation>Aufzeichnung &amp;starten</translation>
    </message>
    <message>
        <source>St&amp;op Recording</source>
        <translation>Aufzeichnung &amp;beenden</translation>
    </message>
    <message>
        <source>&amp;Replay</source>
        <translation>&amp;Abspielen</translation>
    </message>
    <message>
        <source>(Empty)</source>
        <translation>(Leer)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Assign Key</source>
        <translation>&amp;Taste zuordnen</translation>
    </message>
    <message>
        <source>&amp;Cancel Replay</source>
        <translation>Abspielen a&amp;bbrechen</translation>
    </message>
    <message>
        <source>More Macros...</source>
        <translation>Weitere Makros...</translation>
    </message>
    <message>
        <source>&amp;Internet</source>
        <translation>&amp;Internet</translation>
    </message>
    <message>
        <source>&amp;Finger...</source>
        <translation>&amp;Finger...</translation>
    </message>
    <message>
        <source>&amp;Whois...</source>
        <translation>&amp;Whois...</translation>
    </message>
    <message>
        <source>&amp;CheckMail...</source>
        <translation>&amp;CheckMail...</translation>
    </message>
    <message>
        <source>&amp;Ping...</source>
        <translation>&amp;Ping...</translation>
    </message>
    <message>
        <source>DNS &amp;Lookup...</source>
        <translation>DNS-&amp;Abfrage...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Help Topics</source>
        <translation>&amp;Hilfethemen</translation>
    </message>
    <message>
        <source>&amp;Trace Socket</source>
        <translation>Socket-&amp;Ablaufverfolgung</translation>
    </message>
    <message>
        <source>&amp;About Termora...</source>
        <translation>&amp;Über Termora...</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
</context>
</TS>
