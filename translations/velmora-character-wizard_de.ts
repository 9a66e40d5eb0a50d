<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CActionPage</name>
    <message>
        <source>Create a New Character or Edit Existing Package</source>
        <translation>Neuen Charakter erstellen oder vorhandenes Paket bearbeiten</translation>
    </message>
    <message>
        <source>Create a ne&amp;w character</source>
        <translation>&amp;Neuen Charakter erstellen</translation>
    </message>
    <message>
        <source>&amp;Edit existing character package</source>
        <translation>&amp;Vorhandenes Charakterpaket bearbeiten</translation>
    </message>
    <message>
        <source>Create a new character using a &amp;description file</source>
        <translation>Neuen Charakter aus einer &amp;Beschreibungsdatei erstellen</translation>
    </message>
</context>
<context>
    <name>CEnterPage</name>
    <message>
        <source>Enter Character Details</source>
        <translation>Angaben zum Charakter eingeben</translation>
    </message>
    <message>
        <source>Enter comma-separated keywords</source>
        <translation>Schlüsselwörter durch Kommas getrennt eingeben</translation>
    </message>
    <message>
        <source>Avatar:</source>
        <translation>Avatar:</translation>
    </message>
    <message>
        <source>Character na&amp;me:</source>
        <translation>&amp;Name des Charakters:</translation>
    </message>
    <message>
        <source>&amp;Keywords:</source>
        <translation>S&amp;chlüsselwörter:</translation>
    </message>
    <message>
        <source>B&amp;rowse…</source>
        <translation>&amp;Durchsuchen…</translation>
    </message>
    <message>
        <source>Avatar</source>
        <extracomment>What a screen reader calls the box that shows the character&apos;s avatar.</extracomment>
        <translation>Avatar</translation>
    </message>
</context>
<context>
    <name>CFinishPage</name>
    <message>
        <source>The character has been successfully created</source>
        <translation>Der Charakter wurde erfolgreich erstellt</translation>
    </message>
    <message>
        <source>The character package was saved &amp;as:</source>
        <translation>Das Charakterpaket wurde gespeichert &amp;unter:</translation>
    </message>
    <message>
        <source>&amp;Open Containing Folder</source>
        <translation>Enthaltenden &amp;Ordner öffnen</translation>
    </message>
    <message>
        <source>No file manager could open the folder:
%1</source>
        <translation>Kein Dateimanager konnte den Ordner öffnen:
%1</translation>
    </message>
</context>
<context>
    <name>COpenDescriptionPage</name>
    <message>
        <source>Open Character Description File</source>
        <translation>Beschreibungsdatei eines Charakters öffnen</translation>
    </message>
    <message>
        <source>Select the description file you would like to open, then click Next to continue.</source>
        <translation>Wählen Sie die Beschreibungsdatei aus, die Sie öffnen möchten, und klicken Sie dann auf „Weiter“, um fortzufahren.</translation>
    </message>
    <message>
        <source>Description File (*.txt)</source>
        <translation>Beschreibungsdatei (*.txt)</translation>
    </message>
    <message>
        <source>Loading the description file…</source>
        <translation>Die Beschreibungsdatei wird geladen…</translation>
    </message>
</context>
<context>
    <name>COpenFilePage</name>
    <message>
        <source>Choose file to &amp;open:</source>
        <translation>Zu öffnende Dat&amp;ei auswählen:</translation>
    </message>
    <message>
        <source>B&amp;rowse…</source>
        <translation>&amp;Durchsuchen…</translation>
    </message>
</context>
<context>
    <name>COpenPage</name>
    <message>
        <source>Open Existing Character Package</source>
        <translation>Vorhandenes Charakterpaket öffnen</translation>
    </message>
    <message>
        <source>Select the character package you want to edit, then click Next to continue.</source>
        <translation>Wählen Sie das Charakterpaket aus, das Sie bearbeiten möchten, und klicken Sie dann auf „Weiter“, um fortzufahren.</translation>
    </message>
    <message>
        <source>Velmora Character (*.vmcharacter)</source>
        <translation>Velmora-Charakter (*.vmcharacter)</translation>
    </message>
    <message>
        <source>Opening the character package…</source>
        <translation>Das Charakterpaket wird geöffnet…</translation>
    </message>
</context>
<context>
    <name>CPosePreview</name>
    <message>
        <source>Back&amp;ground:</source>
        <translation>Hinter&amp;grund:</translation>
    </message>
    <message>
        <source>Checkerboard</source>
        <extracomment>The ground a picture&apos;s transparency is shown over: squares of two greys.</extracomment>
        <translation>Schachbrett</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Show &amp;original</source>
        <translation>Or&amp;iginal zeigen</translation>
    </message>
    <message>
        <source>Shows the picture file as it is; holding Space or the mouse button on the picture flips to it for as long as it is held.</source>
        <translation>Zeigt die Bilddatei, wie sie ist; solange die Leertaste oder die Maustaste auf dem Bild gedrückt bleibt, ist sie zu sehen.</translation>
    </message>
    <message>
        <source>Original picture</source>
        <translation>Originalbild</translation>
    </message>
    <message>
        <source>Pose as stored</source>
        <translation>Pose wie gespeichert</translation>
    </message>
    <message>
        <source>Select a pose to see it as it will be stored.</source>
        <translation>Wählen Sie eine Pose, um sie so zu sehen, wie sie gespeichert wird.</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>Wird vorbereitet…</translation>
    </message>
    <message>
        <source>Cannot be shown: %1</source>
        <translation>Kann nicht angezeigt werden: %1</translation>
    </message>
    <message>
        <source>Cannot be stored: %1</source>
        <translation>Kann nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Cannot be shown.</source>
        <translation>Kann nicht angezeigt werden.</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <extracomment>A size as people read it, then the exact number of bytes: &quot;411.5 KB (421,337 bytes)&quot;.</extracomment>
        <translation>%1 (%2 Bytes)</translation>
    </message>
    <message>
        <source>Original file, %1 × %2</source>
        <extracomment>The picture file itself, its width and height in pixels.</extracomment>
        <translation>Originaldatei, %1 × %2</translation>
    </message>
    <message>
        <source>Kept as it is</source>
        <translation>Unverändert übernommen</translation>
    </message>
    <message>
        <source>Stored as JPEG with a mask, quality %1, %2 × %3</source>
        <extracomment>Re-encoded as JPEG, its transparency in a mask beside it; width and height in pixels.</extracomment>
        <translation>Als JPEG mit Maske gespeichert, Qualität %1, %2 × %3</translation>
    </message>
    <message>
        <source>Stored as JPEG, quality %1, %2 × %3</source>
        <extracomment>Re-encoded as JPEG; width and height in pixels.</extracomment>
        <translation>Als JPEG gespeichert, Qualität %1, %2 × %3</translation>
    </message>
</context>
<context>
    <name>CPosesModel</name>
    <message>
        <source>Add Poses</source>
        <translation>Posen hinzufügen</translation>
    </message>
    <message>
        <source>Remove Pose</source>
        <translation>Pose entfernen</translation>
    </message>
    <message>
        <source>Move Pose</source>
        <translation>Pose verschieben</translation>
    </message>
    <message>
        <source>Describe Pose</source>
        <translation>Pose beschreiben</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>re-encoded as JPEG: this format cannot be kept</source>
        <translation>wird als JPEG neu kodiert: dieses Format kann nicht erhalten bleiben</translation>
    </message>
    <message>
        <source>re-encoded as JPEG</source>
        <translation>wird als JPEG neu kodiert</translation>
    </message>
    <message>
        <source>only the first frame is stored</source>
        <translation>nur das erste Einzelbild wird gespeichert</translation>
    </message>
    <message>
        <source>; </source>
        <translation>; </translation>
    </message>
</context>
<context>
    <name>CPosesPage</name>
    <message>
        <source>Add Description to Character Poses</source>
        <translation>Beschreibungen zu den Posen des Charakters hinzufügen</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Pose description</source>
        <translation>Beschreibung der Pose</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Move &amp;Up</source>
        <translation>Nach &amp;oben</translation>
    </message>
    <message>
        <source>Move &amp;Down</source>
        <translation>Nach &amp;unten</translation>
    </message>
    <message>
        <source>Poses</source>
        <translation>Posen</translation>
    </message>
    <message>
        <source>Pre&amp;view</source>
        <translation>&amp;Vorschau</translation>
    </message>
</context>
<context>
    <name>CProgressPanel</name>
    <message>
        <source>%1 of %2</source>
        <extracomment>How many pictures or files of all are done, e.g. &quot;3 of 24&quot;.</extracomment>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
</context>
<context>
    <name>CQualityPage</name>
    <message>
        <source>Image Quality</source>
        <translation>Bildqualität</translation>
    </message>
    <message>
        <source>x</source>
        <extracomment>Stands between the width and the height of the box pictures are fitted into.</extracomment>
        <translation>x</translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>Pixel</translation>
    </message>
    <message>
        <source>%</source>
        <extracomment>Follows the JPEG quality, a number from 1 to 100.</extracomment>
        <translation>%</translation>
    </message>
    <message>
        <source>&amp;Keep original</source>
        <translation>&amp;Original beibehalten</translation>
    </message>
    <message>
        <source>&amp;Optimize images</source>
        <translation>Bilder o&amp;ptimieren</translation>
    </message>
    <message>
        <source>Fi&amp;t into dimensions:</source>
        <translation>In Abmessungen &amp;einpassen:</translation>
    </message>
    <message>
        <source>JPEG &amp;Quality:</source>
        <translation>&amp;JPEG-Qualität:</translation>
    </message>
    <message>
        <source>Width</source>
        <extracomment>What a screen reader calls the field of the largest width pictures are fitted into.</extracomment>
        <translation>Breite</translation>
    </message>
    <message>
        <source>Height</source>
        <extracomment>What a screen reader calls the field of the largest height pictures are fitted into.</extracomment>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>&amp;Limit package size to</source>
        <translation>Paketgröße &amp;begrenzen auf</translation>
    </message>
    <message>
        <source>Package size limit</source>
        <extracomment>What a screen reader calls the field of the most a package may take.</extracomment>
        <translation>Höchstgröße des Pakets</translation>
    </message>
    <message>
        <source>KiB</source>
        <extracomment>The unit of the package size limit: kibibytes, 1024 bytes.</extracomment>
        <translation>KiB</translation>
    </message>
    <message>
        <source>MiB</source>
        <extracomment>The unit of the package size limit: mebibytes, 1,048,576 bytes.</extracomment>
        <translation>MiB</translation>
    </message>
    <message>
        <source>Package size unit</source>
        <extracomment>What a screen reader calls the list of units of the package size limit.</extracomment>
        <translation>Einheit der Paketgröße</translation>
    </message>
</context>
<context>
    <name>CSavePage</name>
    <message>
        <source>Enter Character Package Name</source>
        <translation>Namen des Charakterpakets eingeben</translation>
    </message>
    <message>
        <source>Saving the character package…</source>
        <translation>Das Charakterpaket wird gespeichert…</translation>
    </message>
    <message>
        <source>&amp;Package name:</source>
        <translation>&amp;Paketname:</translation>
    </message>
    <message>
        <source>&amp;Destination folder:</source>
        <translation>Ziel&amp;ordner:</translation>
    </message>
    <message>
        <source>B&amp;rowse…</source>
        <translation>&amp;Durchsuchen…</translation>
    </message>
    <message>
        <source>The destination folder does not exist:
%1</source>
        <translation>Der Zielordner existiert nicht:
%1</translation>
    </message>
    <message>
        <source>The destination is not a folder:
%1</source>
        <translation>Das Ziel ist kein Ordner:
%1</translation>
    </message>
    <message>
        <source>The destination folder cannot be written to:
%1</source>
        <translation>In den Zielordner kann nicht geschrieben werden:
%1</translation>
    </message>
    <message>
        <source>A package name cannot contain &quot;/&quot;:
%1</source>
        <translation>Ein Paketname darf kein „/“ enthalten:
%1</translation>
    </message>
    <message>
        <source>A package name cannot contain a NUL character.</source>
        <translation>Ein Paketname darf kein NUL-Zeichen enthalten.</translation>
    </message>
    <message>
        <source>A package name cannot be &quot;.&quot; or &quot;..&quot;.</source>
        <translation>Ein Paketname darf nicht „.“ oder „..“ sein.</translation>
    </message>
    <message>
        <source>The package name is too long for a file in the destination folder:
%1</source>
        <translation>Der Paketname ist zu lang für eine Datei im Zielordner:
%1</translation>
    </message>
</context>
<context>
    <name>CWelcomePage</name>
    <message>
        <source>Welcome to Velmora Character Wizard</source>
        <translation>Willkommen beim Velmora Character Wizard</translation>
    </message>
    <message>
        <source>Velmora Character Wizard allows you to create a new character for subsequent use in Velmora products.
Click Next to continue.</source>
        <translation>Mit dem Velmora Character Wizard erstellen Sie einen neuen Charakter, den Sie anschließend in Velmora-Produkten verwenden können.
Klicken Sie auf „Weiter“, um fortzufahren.</translation>
    </message>
</context>
<context>
    <name>CWizard</name>
    <message>
        <source>Velmora Character Wizard</source>
        <extracomment>The program&apos;s name, kept as it is unless the program is known by another name there.</extracomment>
        <translation>Velmora Character Wizard</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Discard the changes to this character?</source>
        <translation>Die Änderungen an diesem Charakter verwerfen?</translation>
    </message>
    <message>
        <source>%1 is neither a character package nor a description file.</source>
        <translation>%1 ist weder ein Charakterpaket noch eine Beschreibungsdatei.</translation>
    </message>
    <message>
        <source>Stop saving? The package has not been written yet.</source>
        <translation>Das Speichern abbrechen? Das Paket ist noch nicht geschrieben.</translation>
    </message>
</context>
<context>
    <name>FileFilter</name>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>All Picture Files (*.jpg;*.png;*.bmp;*.gif;*.heic;*.heif;*.avif;*.webp;*.tif;*.tiff)</source>
        <translation>Alle Bilddateien (*.jpg;*.png;*.bmp;*.gif;*.heic;*.heif;*.avif;*.webp;*.tif;*.tiff)</translation>
    </message>
</context>
<context>
    <name>LoadNotice</name>
    <message>
        <source>%1; shown as missing</source>
        <translation>%1; als fehlend angezeigt</translation>
    </message>
    <message>
        <source>%1; kept as it is, not shown</source>
        <translation>%1; unverändert behalten, nicht angezeigt</translation>
    </message>
    <message>
        <source>%1: not UTF-8; read as Windows-1252</source>
        <translation>%1: kein UTF-8; als Windows-1252 gelesen</translation>
    </message>
    <message>
        <source>%1; left out</source>
        <translation>%1; weggelassen</translation>
    </message>
    <message>
        <source>The description was loaded, but not all of it could be taken:</source>
        <translation>Die Beschreibung wurde geladen, aber nicht alles darin konnte übernommen werden:</translation>
    </message>
    <message>
        <source>The package was opened, but not all of it can be shown:</source>
        <translation>Das Paket wurde geöffnet, aber nicht alles darin kann angezeigt werden:</translation>
    </message>
    <message>
        <source>Missing picture: %1</source>
        <translation>Fehlendes Bild: %1</translation>
    </message>
    <message>
        <source>Picture not shown: %1</source>
        <translation>Bild nicht angezeigt: %1</translation>
    </message>
</context>
<context>
    <name>MessageText</name>
    <message>
        <source>The %1 is not a valid image file, or its format not currently supported.</source>
        <translation>Die Datei %1 ist keine gültige Bilddatei, oder ihr Format wird derzeit nicht unterstützt.</translation>
    </message>
    <message>
        <source>An error occurred with this Character description file.</source>
        <translation>Bei dieser Beschreibungsdatei eines Charakters ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>File %1 already exists.
Do you want to replace it?</source>
        <translation>Die Datei %1 ist bereits vorhanden.
Möchten Sie sie ersetzen?</translation>
    </message>
    <message>
        <source>Confirm Save As</source>
        <translation>Speichern unter bestätigen</translation>
    </message>
    <message>
        <source>Unable to save file.</source>
        <translation>Die Datei kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>not a character description</source>
        <translation>keine Charakterbeschreibung</translation>
    </message>
    <message>
        <source>damaged picture</source>
        <translation>beschädigtes Bild</translation>
    </message>
    <message>
        <source>not a picture</source>
        <translation>kein Bild</translation>
    </message>
    <message>
        <source>no picture given</source>
        <translation>kein Bild angegeben</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>a %1 picture, which the program does not read</source>
        <translation>ein %1-Bild, das das Programm nicht liest</translation>
    </message>
    <message>
        <source>damaged picture (it ends early)</source>
        <translation>beschädigtes Bild (es endet vorzeitig)</translation>
    </message>
    <message>
        <source>picture too large (%1 x %2 pixels, at most %3)</source>
        <translation>Bild zu groß (%1 x %2 Pixel, höchstens %3)</translation>
    </message>
    <message>
        <source>picture too costly to decode (%1 scans, at most %2 at its size)</source>
        <translation>Bild zu aufwendig zu dekodieren (%1 Scans, höchstens %2 bei seiner Größe)</translation>
    </message>
    <message>
        <source>description too large (%1 bytes, at most %2)</source>
        <translation>Beschreibung zu groß (%1 Byte, höchstens %2)</translation>
    </message>
    <message>
        <source>a package holds at most %1 files, which could not be opened again</source>
        <translation>ein Paket enthält höchstens %1 Dateien, es ließe sich sonst nicht wieder öffnen</translation>
    </message>
    <message>
        <source>a package holds at most %1 bytes, which could not be opened again</source>
        <translation>ein Paket enthält höchstens %1 Byte, es ließe sich sonst nicht wieder öffnen</translation>
    </message>
    <message>
        <source>This is not a Velmora Character package.</source>
        <translation>Dies ist kein Velmora-Charakterpaket.</translation>
    </message>
    <message>
        <source>not a zip archive</source>
        <translation>kein ZIP-Archiv</translation>
    </message>
    <message>
        <source>damaged zip archive</source>
        <translation>beschädigtes ZIP-Archiv</translation>
    </message>
    <message>
        <source>an entry&apos;s name leads out of the package</source>
        <translation>der Name eines Eintrags führt aus dem Paket hinaus</translation>
    </message>
    <message>
        <source>no description.txt in it</source>
        <translation>keine description.txt darin</translation>
    </message>
    <message>
        <source>more than %1 entries, the most a package may hold</source>
        <translation>mehr als %1 Einträge, ein Paket darf höchstens so viele enthalten</translation>
    </message>
    <message>
        <source>more than %1 unpacked, the most a package may hold</source>
        <translation>entpackt mehr als %1, ein Paket darf höchstens so viel enthalten</translation>
    </message>
    <message>
        <source>more than %1 unpacked, all the room the temporary folder has left</source>
        <translation>entpackt mehr als %1, so viel ist im temporären Ordner noch frei</translation>
    </message>
    <message>
        <source>the package takes %1 bytes, more than the limit of %2 bytes, and re-encodes no picture whose quality could be lowered</source>
        <translation>das Paket belegt %1 Bytes, mehr als die Grenze von %2 Bytes, und kodiert kein Bild neu, dessen Qualität sich senken ließe</translation>
    </message>
    <message>
        <source>the package takes %1 bytes even with the pictures it re-encodes at JPEG quality %2, more than the limit of %3 bytes</source>
        <translation>das Paket belegt selbst mit den neu kodierten Bildern in JPEG-Qualität %2 noch %1 Bytes, mehr als die Grenze von %3 Bytes</translation>
    </message>
    <message>
        <source>file name is not valid UTF-8: rename it</source>
        <translation>Dateiname ist kein gültiges UTF-8: bitte umbenennen</translation>
    </message>
    <message>
        <source>an entry&apos;s headers disagree, so other programs would read it otherwise</source>
        <translation>die Kopfdaten eines Eintrags widersprechen sich, andere Programme würden ihn anders lesen</translation>
    </message>
    <message>
        <source>an entry is packed by a method other than stored or deflated</source>
        <translation>ein Eintrag ist mit einem anderen Verfahren als Speichern oder Deflate gepackt</translation>
    </message>
    <message>
        <source>an entry is encrypted</source>
        <translation>ein Eintrag ist verschlüsselt</translation>
    </message>
</context>
<context>
    <name>PackageSave</name>
    <message>
        <source>%1; cannot be re-encoded</source>
        <translation>%1; kann nicht neu kodiert werden</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>… und %1 weitere</translation>
    </message>
    <message>
        <source>These poses cannot go into the package:</source>
        <translation>Diese Posen können nicht in das Paket aufgenommen werden:</translation>
    </message>
    <message>
        <source>Save the package without them?</source>
        <translation>Das Paket ohne sie speichern?</translation>
    </message>
    <message>
        <source>Leave Out Poses</source>
        <translation>Posen weglassen</translation>
    </message>
</context>
<context>
    <name>QtDialogs</name>
    <message>
        <source>… and %1 more (see the details)</source>
        <translation>… und %1 weitere (siehe Details)</translation>
    </message>
</context>
</TS>
