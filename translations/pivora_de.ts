<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Pivora</name>
    <message>
        <source>About Pivora</source>
        <translation>Über Pivora</translation>
    </message>
    <message>
        <source>Turns movies by quarter turns and saves rotated MP4 copies.</source>
        <translation>Dreht Videos in Vierteldrehungen und speichert gedrehte MP4-Kopien.</translation>
    </message>
    <message>
        <source>Built with Qt, FFmpeg, x264 and cubeb.</source>
        <translation>Erstellt mit Qt, FFmpeg, x264 und cubeb.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 ist doppelt angegeben</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn takes 90, 180, 270, -90 or 0 degrees, not &apos;%1&apos;</source>
        <translation>--turn nimmt 90, 180, 270, -90 oder 0 Grad, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn 0 re-encodes the pictures, which --lossless does not</source>
        <translation>--turn 0 kodiert die Bilder neu, was --lossless nicht tut</translation>
    </message>
    <message>
        <source>--turn needs at least one movie</source>
        <translation>--turn braucht mindestens ein Video</translation>
    </message>
    <message>
        <source>a movie&apos;s path is empty</source>
        <translation>der Pfad eines Videos ist leer</translation>
    </message>
    <message>
        <source>the output folder&apos;s path is empty</source>
        <translation>der Pfad des Ausgabeordners ist leer</translation>
    </message>
    <message>
        <source>%1 needs --turn</source>
        <translation>%1 braucht --turn</translation>
    </message>
    <message>
        <source>Saving %1 as %2: %3%</source>
        <translation>Speichere %1 als %2: %3 %</translation>
    </message>
    <message>
        <source>not a movie that can be read</source>
        <translation>kein lesbares Video</translation>
    </message>
    <message>
        <source>its video cannot be decoded</source>
        <translation>sein Bild kann nicht dekodiert werden</translation>
    </message>
    <message>
        <source>no decoder or encoder for its streams</source>
        <translation>kein Decoder oder Encoder für seine Datenströme</translation>
    </message>
    <message>
        <source>it has no picture</source>
        <translation>es hat kein Bild</translation>
    </message>
    <message>
        <source>error %1, see the log</source>
        <translation>Fehler %1, siehe Protokoll</translation>
    </message>
    <message>
        <source>the output folder %1 is not a folder</source>
        <translation>der Ausgabeordner %1 ist kein Ordner</translation>
    </message>
    <message>
        <source>Skipped %1: already upright</source>
        <translation>%1 übersprungen: schon aufrecht</translation>
    </message>
    <message>
        <source>cannot save %1: no free output name: %2</source>
        <translation>%1 kann nicht gespeichert werden: kein freier Ausgabename: %2</translation>
    </message>
    <message>
        <source>cannot save %1: %2</source>
        <translation>%1 kann nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Saving %1 as %2</source>
        <translation>Speichere %1 als %2</translation>
    </message>
    <message>
        <source>Saved %1 as %2 (without sound)</source>
        <translation>%1 als %2 gespeichert (ohne Ton)</translation>
    </message>
    <message>
        <source>Saved %1 as %2</source>
        <translation>%1 als %2 gespeichert</translation>
    </message>
    <message>
        <source>Cancelled %1 (%2): nothing was written</source>
        <translation>%1 abgebrochen (%2): nichts wurde geschrieben</translation>
    </message>
    <message>
        <source>Rotated movie not saved</source>
        <translation>Gedrehtes Video nicht gespeichert</translation>
    </message>
    <message>
        <source>Rotated movie saved</source>
        <translation>Gedrehtes Video gespeichert</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Movie</source>
        <translation>&amp;Video</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>Ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation>&amp;Speichern…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Play/Pause</source>
        <translation>&amp;Wiedergabe/Pause</translation>
    </message>
    <message>
        <source>Turn &amp;clockwise</source>
        <translation>Im &amp;Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Turn &amp;anti-clockwise</source>
        <translation>&amp;Gegen den Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>&amp;Vollbild</translation>
    </message>
    <message>
        <source>&amp;Keyboard shortcuts</source>
        <translation>&amp;Tastenkürzel</translation>
    </message>
    <message>
        <source>&amp;About Pivora</source>
        <translation>Ü&amp;ber Pivora</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a movie: unknown format</source>
        <translation>%1 ist kein Video: unbekanntes Format</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>%1 is not a movie: no picture</source>
        <translation>%1 ist kein Video: kein Bild</translation>
    </message>
    <message>
        <source>Select movie to rotate</source>
        <translation>Video zum Drehen auswählen</translation>
    </message>
    <message>
        <source>Movies</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Save rotated movie as</source>
        <translation>Gedrehtes Video speichern unter</translation>
    </message>
    <message>
        <source>MP4, turned and re-encoded — plays everywhere</source>
        <translation>MP4, gedreht und neu kodiert — läuft überall</translation>
    </message>
    <message>
        <source>MP4, lossless turn by rotation tag — instant, for current players</source>
        <translation>MP4, verlustfrei gedreht per Drehangabe — sofort, für aktuelle Player</translation>
    </message>
    <message>
        <source>Save filename must have .mp4 extension.
Can only encode rotated video into MP4!</source>
        <translation>Der Dateiname muss auf .mp4 enden.
Gedrehte Videos können nur als MP4 kodiert werden!</translation>
    </message>
    <message>
        <source>Input and output files must be different!</source>
        <translation>Eingabe- und Ausgabedatei müssen verschieden sein!</translation>
    </message>
    <message>
        <source>Cannot save</source>
        <translation>Speichern nicht möglich</translation>
    </message>
    <message>
        <source>Cannot open the movie</source>
        <translation>Video kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Open a movie or drop it here

Ctrl+O  open    Space  play or pause
← →  turn    Ctrl+S  save a turned copy
F11  full screen</source>
        <translation>Video öffnen oder hierher ziehen

Strg+O  öffnen    Leertaste  abspielen oder anhalten
← →  drehen    Strg+S  gedrehte Kopie speichern
F11  Vollbild</translation>
    </message>
    <message>
        <source>Open a movie (Ctrl+O)</source>
        <translation>Video öffnen (Strg+O)</translation>
    </message>
    <message>
        <source>Play or pause (Space)</source>
        <translation>Abspielen oder anhalten (Leertaste)</translation>
    </message>
    <message>
        <source>Turn anti-clockwise (Left arrow)</source>
        <translation>Gegen den Uhrzeigersinn drehen (Pfeil links)</translation>
    </message>
    <message>
        <source>Turn clockwise (Right arrow)</source>
        <translation>Im Uhrzeigersinn drehen (Pfeil rechts)</translation>
    </message>
    <message>
        <source>Save a turned copy (Ctrl+S)</source>
        <translation>Gedrehte Kopie speichern (Strg+S)</translation>
    </message>
    <message>
        <source>Confirm exit</source>
        <translation>Beenden bestätigen</translation>
    </message>
    <message>
        <source>You still have rotations being saved.
Are you sure you want to exit?</source>
        <translation>Gedrehte Videos werden noch gespeichert.
Wirklich beenden?</translation>
    </message>
    <message>
        <source> or </source>
        <translation> oder </translation>
    </message>
    <message>
        <source>Drop a movie on the window to open it.</source>
        <translation>Ziehen Sie ein Video auf das Fenster, um es zu öffnen.</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Abspielen (Leertaste)</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>Anhalten (Leertaste)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>%1 cannot be played: its pictures could not be decoded</source>
        <translation>%1 kann nicht abgespielt werden: seine Bilder konnten nicht dekodiert werden</translation>
    </message>
    <message>
        <source>Nothing to turn: turn the movie first.</source>
        <translation>Nichts zu drehen: drehen Sie das Video zuerst.</translation>
    </message>
    <message>
        <source>Required DLL &apos;%1&apos; not found! Can&apos;t start up!</source>
        <translation>Benötigte Komponente &apos;%1&apos; nicht gefunden! Start nicht möglich!</translation>
    </message>
    <message>
        <source>Pivora only runs on FFmpeg 5.1 or higher. Sorry!</source>
        <translation>Pivora läuft nur mit FFmpeg 5.1 oder neuer. Entschuldigung!</translation>
    </message>
    <message>
        <source>Pivora only runs on Qt 6.2 or higher. Sorry!</source>
        <translation>Pivora läuft nur mit Qt 6.2 oder neuer. Entschuldigung!</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>Datei nicht vorhanden</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Stop this save</source>
        <translation>Dieses Speichern abbrechen</translation>
    </message>
    <message>
        <source>Remove from the list</source>
        <translation>Aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Double-click to open its folder</source>
        <translation>Doppelklick öffnet den Ordner</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Datei: %1</translation>
    </message>
    <message>
        <source>Status: Failed</source>
        <translation>Status: Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Status: Pending</source>
        <translation>Status: Wartend</translation>
    </message>
    <message>
        <source>Status: Complete (without sound)</source>
        <translation>Status: Fertig (ohne Ton)</translation>
    </message>
    <message>
        <source>Status: Complete</source>
        <translation>Status: Fertig</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>Status: %1</translation>
    </message>
    <message>
        <source>The disk is full</source>
        <translation>Der Datenträger ist voll</translation>
    </message>
    <message>
        <source>The movie could not be read: %1</source>
        <translation>Das Video konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>Cannot write to %1: %2</source>
        <translation>In %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The copy could not be made (error %1)</source>
        <translation>Die Kopie konnte nicht erstellt werden (Fehler %1)</translation>
    </message>
    <message>
        <source>Saved copies</source>
        <translation>Gespeicherte Kopien</translation>
    </message>
    <message>
        <source>Turn a movie, then save it (Ctrl+S):
its copy is made here.</source>
        <translation>Drehen Sie ein Video und speichern Sie es (Strg+S):
seine Kopie entsteht hier.</translation>
    </message>
    <message>
        <source>The file name is too long (%1 bytes; at most %2): choose a shorter name</source>
        <translation>Der Dateiname ist zu lang (%1 Bytes; höchstens %2): wählen Sie einen kürzeren Namen</translation>
    </message>
    <message>
        <source>%1 is read-only: choose another name</source>
        <translation>%1 ist schreibgeschützt: wählen Sie einen anderen Namen</translation>
    </message>
    <message>
        <source>The folder of %1 is read-only: choose another folder</source>
        <translation>Der Ordner von %1 ist schreibgeschützt: wählen Sie einen anderen Ordner</translation>
    </message>
    <message>
        <source>Usage: pivora [--help | --version] [MOVIE...]
       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...
</source>
        <translation>Aufruf: pivora [--help | --version] [VIDEO...]
        pivora --turn GRAD [--lossless] [--output-dir VERZ] VIDEO...
</translation>
    </message>
    <message>
        <source>Turn movies by quarter turns and save rotated MP4 copies.

Without --turn the window opens with the movies as if they had been dropped
on it: the first is on show, the others wait in order (Page Down opens the
next, Page Up the previous one).

With --turn no window opens (no display is needed): every MOVIE is saved
turned, one after another, with progress on standard error. Nothing is
replaced: the copy of a.mp4 is a.rotated.mp4, or a.rotated (2).mp4 when
that name is taken, and so on.
  --turn DEGREES     clockwise from the movie as players show it: 90, 180,
                     270 or -90; 0 writes a phone&apos;s rotation tag into the
                     pictures (a movie without one is skipped: already upright)
  --lossless         copy the streams as they are and turn only the rotation
                     tag: instant, for current players
  --output-dir DIR   write the copies into DIR, not beside each movie
Exit status: 0 when every movie was saved or skipped, 1 when any failed
(the others are still saved), 2 for a wrong command line; Ctrl+C or a
termination signal cancels the running save, which leaves nothing, and
exits with 128 plus the signal&apos;s number.
Example: pivora --turn 90 --output-dir turned ~/Videos/trip/*.mp4

  --help      show this help and exit
  --version   show the version and exit
  --verbose   copy every log line to standard error (also PIVORA_VERBOSE=1)
  --          end of options: a MOVIE may begin with &apos;-&apos; after it
</source>
        <translation>Videos in Vierteldrehungen drehen und gedrehte MP4-Kopien speichern.

Ohne --turn öffnet sich das Fenster mit den Videos, als wären sie darauf
gezogen worden: das erste wird gezeigt, die anderen warten der Reihe nach
(Bild ab öffnet das nächste, Bild auf das vorherige).

Mit --turn öffnet sich kein Fenster (es wird keine Anzeige gebraucht): jedes
VIDEO wird gedreht gespeichert, eines nach dem anderen, mit dem Fortschritt
auf der Standardfehlerausgabe. Nichts wird ersetzt: die Kopie von a.mp4 ist
a.rotated.mp4, oder a.rotated (2).mp4, wenn dieser Name vergeben ist, usw.
  --turn GRAD        im Uhrzeigersinn, ausgehend vom Video, wie Player es
                     zeigen: 90, 180, 270 oder -90; 0 schreibt die Drehangabe
                     eines Telefons in die Bilder (ein Video ohne sie wird
                     übersprungen: schon aufrecht)
  --lossless         die Datenströme unverändert kopieren und nur die
                     Drehangabe drehen: sofort, für aktuelle Player
  --output-dir VERZ  die Kopien nach VERZ schreiben, nicht neben jedes Video
Rückgabewert: 0, wenn jedes Video gespeichert oder übersprungen wurde, 1, wenn
eines fehlschlug (die übrigen werden trotzdem gespeichert), 2 bei einer
falschen Befehlszeile; Strg+C oder ein Beendigungssignal bricht das laufende
Speichern ab, das nichts hinterlässt, und endet mit 128 plus der Nummer des
Signals.
Beispiel: pivora --turn 90 --output-dir gedreht ~/Videos/Reise/*.mp4

  --help      diese Hilfe zeigen und beenden
  --version   die Version zeigen und beenden
  --verbose   jede Protokollzeile auch auf die Standardfehlerausgabe schreiben
              (auch PIVORA_VERBOSE=1)
  --          Ende der Optionen: danach darf ein VIDEO mit &apos;-&apos; beginnen
</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>&amp;Gehe zu</translation>
    </message>
    <message>
        <source>&amp;Quick save</source>
        <translation>S&amp;chnell speichern</translation>
    </message>
    <message>
        <source>Save &amp;all remaining with this turn</source>
        <translation>&amp;Alle übrigen mit dieser Drehung speichern</translation>
    </message>
    <message>
        <source>&amp;Next movie</source>
        <translation>&amp;Nächstes Video</translation>
    </message>
    <message>
        <source>&amp;Previous movie</source>
        <translation>&amp;Vorheriges Video</translation>
    </message>
    <message>
        <source>&amp;Forward 5 seconds</source>
        <translation>5 Sekunden vo&amp;r</translation>
    </message>
    <message>
        <source>&amp;Back 5 seconds</source>
        <translation>5 Sekunden &amp;zurück</translation>
    </message>
    <message>
        <source>To the &amp;start</source>
        <translation>Zum &amp;Anfang</translation>
    </message>
    <message>
        <source>To the &amp;end</source>
        <translation>Zum &amp;Ende</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Turn anti-clockwise</source>
        <translation>Gegen den Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>Im Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Pivora</source>
        <translation>Pivora</translation>
    </message>
    <message>
        <source>%1 — Pivora</source>
        <translation>%1 — Pivora</translation>
    </message>
    <message>
        <source>%1 (%2 of %3) — Pivora</source>
        <translation>%1 (%2 von %3) — Pivora</translation>
    </message>
    <message>
        <source>Several movies at once:
Page Down, Page Up  next, previous
Ctrl+Shift+S  quick save
Ctrl+Shift+A  save all remaining with this turn</source>
        <translation>Mehrere Videos auf einmal:
Bild ab, Bild auf  nächstes, vorheriges
Strg+Umschalt+S  schnell speichern
Strg+Umschalt+A  alle übrigen mit dieser Drehung speichern</translation>
    </message>
    <message>
        <source>Tab or Shift+Tab	Move between the buttons and the saved copies; Return presses the one in the ring</source>
        <translation>Tab oder Umschalt+Tab	Zwischen den Schaltflächen und den gespeicherten Kopien wechseln; die Eingabetaste drückt die umrandete</translation>
    </message>
    <message>
        <source>Open or drop several movies at once: the first is shown, the others wait in order.</source>
        <translation>Mehrere Videos auf einmal öffnen oder ziehen: das erste wird gezeigt, die anderen warten der Reihe nach.</translation>
    </message>
    <message>
        <source>No free name for the copy of %1</source>
        <translation>Kein freier Name für die Kopie von %1</translation>
    </message>
    <message>
        <source>as shown</source>
        <translation>wie angezeigt</translation>
    </message>
    <message>
        <source>90° clockwise</source>
        <translation>90° im Uhrzeigersinn</translation>
    </message>
    <message>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>90° anti-clockwise</source>
        <translation>90° gegen den Uhrzeigersinn</translation>
    </message>
    <message>
        <source>%1 → %2, %3</source>
        <translation>%1 → %2, %3</translation>
    </message>
</context>
</TS>
