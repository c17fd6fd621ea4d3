<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="en">
<context>
    <name>Pivora</name>
    <message>
        <source>About Pivora</source>
        <translation>Informazioni su Pivora</translation>
    </message>
    <message>
        <source>Turns movies by quarter turns and saves rotated MP4 copies.</source>
        <translation>Ruota i video di un quarto di giro alla volta e salva copie MP4 ruotate.</translation>
    </message>
    <message>
        <source>Built with Qt, FFmpeg, x264 and cubeb.</source>
        <translation>Realizzato con Qt, FFmpeg, x264 e cubeb.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 è indicato due volte</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 richiede un valore</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>opzione sconosciuta &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn takes 90, 180, 270, -90 or 0 degrees, not &apos;%1&apos;</source>
        <translation>--turn accetta 90, 180, 270, -90 o 0 gradi, non &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn 0 re-encodes the pictures, which --lossless does not</source>
        <translation>--turn 0 ricodifica le immagini, cosa che --lossless non fa</translation>
    </message>
    <message>
        <source>--turn needs at least one movie</source>
        <translation>--turn richiede almeno un video</translation>
    </message>
    <message>
        <source>a movie&apos;s path is empty</source>
        <translation>il percorso di un video è vuoto</translation>
    </message>
    <message>
        <source>the output folder&apos;s path is empty</source>
        <translation>il percorso della cartella di destinazione è vuoto</translation>
    </message>
    <message>
        <source>%1 needs --turn</source>
        <translation>%1 richiede --turn</translation>
    </message>
    <message>
        <source>Saving %1 as %2: %3%</source>
        <translation>Salvataggio di %1 come %2: %3%</translation>
    </message>
    <message>
        <source>not a movie that can be read</source>
        <translation>non è un video leggibile</translation>
    </message>
    <message>
        <source>its video cannot be decoded</source>
        <translation>la sua immagine non può essere decodificata</translation>
    </message>
    <message>
        <source>no decoder or encoder for its streams</source>
        <translation>nessun decodificatore o codificatore per i suoi flussi</translation>
    </message>
    <message>
        <source>it has no picture</source>
        <translation>non ha immagini</translation>
    </message>
    <message>
        <source>error %1, see the log</source>
        <translation>errore %1, vedere il registro</translation>
    </message>
    <message>
        <source>the output folder %1 is not a folder</source>
        <translation>la cartella di destinazione %1 non è una cartella</translation>
    </message>
    <message>
        <source>Skipped %1: already upright</source>
        <translation>%1 saltato: è già dritto</translation>
    </message>
    <message>
        <source>cannot save %1: no free output name: %2</source>
        <translation>impossibile salvare %1: nessun nome di destinazione libero: %2</translation>
    </message>
    <message>
        <source>cannot save %1: %2</source>
        <translation>impossibile salvare %1: %2</translation>
    </message>
    <message>
        <source>Saving %1 as %2</source>
        <translation>Salvataggio di %1 come %2</translation>
    </message>
    <message>
        <source>Saved %1 as %2 (without sound)</source>
        <translation>%1 salvato come %2 (senza audio)</translation>
    </message>
    <message>
        <source>Saved %1 as %2</source>
        <translation>%1 salvato come %2</translation>
    </message>
    <message>
        <source>Cancelled %1 (%2): nothing was written</source>
        <translation>%1 annullato (%2): non è stato scritto nulla</translation>
    </message>
    <message>
        <source>Rotated movie not saved</source>
        <translation>Video ruotato non salvato</translation>
    </message>
    <message>
        <source>Rotated movie saved</source>
        <translation>Video ruotato salvato</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Movie</source>
        <translation>&amp;Video</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aiuto</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>&amp;Apri…</translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation>&amp;Salva…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Esci</translation>
    </message>
    <message>
        <source>&amp;Play/Pause</source>
        <translation>&amp;Riproduci/Pausa</translation>
    </message>
    <message>
        <source>Turn &amp;clockwise</source>
        <translation>Ruota in senso &amp;orario</translation>
    </message>
    <message>
        <source>Turn &amp;anti-clockwise</source>
        <translation>Ruota in senso a&amp;ntiorario</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>Schermo &amp;intero</translation>
    </message>
    <message>
        <source>&amp;Keyboard shortcuts</source>
        <translation>&amp;Scorciatoie da tastiera</translation>
    </message>
    <message>
        <source>&amp;About Pivora</source>
        <translation>&amp;Informazioni su Pivora</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 non può essere letto: %2</translation>
    </message>
    <message>
        <source>%1 is not a movie: unknown format</source>
        <translation>%1 non è un video: formato sconosciuto</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 non può essere aperto: %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1 non può essere aperto</translation>
    </message>
    <message>
        <source>%1 is not a movie: no picture</source>
        <translation>%1 non è un video: nessuna immagine</translation>
    </message>
    <message>
        <source>Select movie to rotate</source>
        <translation>Seleziona il video da ruotare</translation>
    </message>
    <message>
        <source>Movies</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Tutti i file</translation>
    </message>
    <message>
        <source>Save rotated movie as</source>
        <translation>Salva il video ruotato come</translation>
    </message>
    <message>
        <source>MP4, turned and re-encoded — plays everywhere</source>
        <translation>MP4, ruotato e ricodificato — si riproduce ovunque</translation>
    </message>
    <message>
        <source>MP4, lossless turn by rotation tag — instant, for current players</source>
        <translation>MP4, rotazione senza perdita tramite indicazione di rotazione — immediato, per i lettori attuali</translation>
    </message>
    <message>
        <source>Save filename must have .mp4 extension.
Can only encode rotated video into MP4!</source>
        <translation>Il nome del file deve avere l&apos;estensione .mp4.
Il video ruotato può essere codificato solo in MP4!</translation>
    </message>
    <message>
        <source>Input and output files must be different!</source>
        <translation>I file di origine e di destinazione devono essere diversi!</translation>
    </message>
    <message>
        <source>Cannot save</source>
        <translation>Impossibile salvare</translation>
    </message>
    <message>
        <source>Cannot open the movie</source>
        <translation>Impossibile aprire il video</translation>
    </message>
    <message>
        <source>Open a movie or drop it here

Ctrl+O  open    Space  play or pause
← →  turn    Ctrl+S  save a turned copy
F11  full screen</source>
        <translation>Apri un video o trascinalo qui

Ctrl+O  apri    Spazio  riproduci o metti in pausa
← →  ruota    Ctrl+S  salva una copia ruotata
F11  schermo intero</translation>
    </message>
    <message>
        <source>Open a movie (Ctrl+O)</source>
        <translation>Apri un video (Ctrl+O)</translation>
    </message>
    <message>
        <source>Play or pause (Space)</source>
        <translation>Riproduci o metti in pausa (Spazio)</translation>
    </message>
    <message>
        <source>Turn anti-clockwise (Left arrow)</source>
        <translation>Ruota in senso antiorario (freccia sinistra)</translation>
    </message>
    <message>
        <source>Turn clockwise (Right arrow)</source>
        <translation>Ruota in senso orario (freccia destra)</translation>
    </message>
    <message>
        <source>Save a turned copy (Ctrl+S)</source>
        <translation>Salva una copia ruotata (Ctrl+S)</translation>
    </message>
    <message>
        <source>Confirm exit</source>
        <translation>Conferma uscita</translation>
    </message>
    <message>
        <source>You still have rotations being saved.
Are you sure you want to exit?</source>
        <translation>Ci sono ancora video ruotati in fase di salvataggio.
Uscire davvero?</translation>
    </message>
    <message>
        <source> or </source>
        <translation> o </translation>
    </message>
    <message>
        <source>Drop a movie on the window to open it.</source>
        <translation>Trascina un video sulla finestra per aprirlo.</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Scorciatoie da tastiera</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Riproduci (Spazio)</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>Pausa (Spazio)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>%1 cannot be played: its pictures could not be decoded</source>
        <translation>%1 non può essere riprodotto: le sue immagini non possono essere decodificate</translation>
    </message>
    <message>
        <source>Nothing to turn: turn the movie first.</source>
        <translation>Niente da ruotare: ruota prima il video.</translation>
    </message>
    <message>
        <source>Required DLL &apos;%1&apos; not found! Can&apos;t start up!</source>
        <translation>Componente necessario &apos;%1&apos; non trovato! Impossibile avviare!</translation>
    </message>
    <message>
        <source>Pivora only runs on FFmpeg 5.1 or higher. Sorry!</source>
        <translation>Pivora funziona solo con FFmpeg 5.1 o successivo. Spiacenti!</translation>
    </message>
    <message>
        <source>Pivora only runs on Qt 6.2 or higher. Sorry!</source>
        <translation>Pivora funziona solo con Qt 6.2 o successivo. Spiacenti!</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>file inesistente</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>permesso negato</translation>
    </message>
    <message>
        <source>Stop this save</source>
        <translation>Interrompi questo salvataggio</translation>
    </message>
    <message>
        <source>Remove from the list</source>
        <translation>Rimuovi dall&apos;elenco</translation>
    </message>
    <message>
        <source>Double-click to open its folder</source>
        <translation>Doppio clic per aprire la sua cartella</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>Status: Failed</source>
        <translation>Stato: non riuscito</translation>
    </message>
    <message>
        <source>Status: Pending</source>
        <translation>Stato: in attesa</translation>
    </message>
    <message>
        <source>Status: Complete (without sound)</source>
        <translation>Stato: completato (senza audio)</translation>
    </message>
    <message>
        <source>Status: Complete</source>
        <translation>Stato: completato</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>Stato: %1</translation>
    </message>
    <message>
        <source>The disk is full</source>
        <translation>Il disco è pieno</translation>
    </message>
    <message>
        <source>The movie could not be read: %1</source>
        <translation>Impossibile leggere il video: %1</translation>
    </message>
    <message>
        <source>Cannot write to %1: %2</source>
        <translation>Impossibile scrivere in %1: %2</translation>
    </message>
    <message>
        <source>The copy could not be made (error %1)</source>
        <translation>Impossibile creare la copia (errore %1)</translation>
    </message>
    <message>
        <source>Saved copies</source>
        <translation>Copie salvate</translation>
    </message>
    <message>
        <source>Turn a movie, then save it (Ctrl+S):
its copy is made here.</source>
        <translation>Ruota un video, poi salvalo (Ctrl+S):
la sua copia viene creata qui.</translation>
    </message>
    <message>
        <source>The file name is too long (%1 bytes; at most %2): choose a shorter name</source>
        <translation>Il nome del file è troppo lungo (%1 byte; al massimo %2): scegli un nome più corto</translation>
    </message>
    <message>
        <source>%1 is read-only: choose another name</source>
        <translation>%1 è di sola lettura: scegli un altro nome</translation>
    </message>
    <message>
        <source>The folder of %1 is read-only: choose another folder</source>
        <translation>La cartella di %1 è di sola lettura: scegli un&apos;altra cartella</translation>
    </message>
    <message>
        <source>Usage: pivora [--help | --version] [MOVIE...]
       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...
</source>
        <translation>Uso: pivora [--help | --version] [VIDEO...]
     pivora --turn GRADI [--lossless] [--output-dir DIR] VIDEO...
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
        <translation>Ruotare i video di un quarto di giro alla volta e salvare copie MP4 ruotate.

Senza --turn si apre la finestra con i video come se vi fossero stati
trascinati: il primo viene mostrato, gli altri attendono in ordine (Pag giù
apre il successivo, Pag su il precedente).

Con --turn non si apre nessuna finestra (non serve uno schermo): ogni VIDEO
viene salvato ruotato, uno dopo l&apos;altro, con l&apos;avanzamento sullo standard
error. Nulla viene sostituito: la copia di a.mp4 è a.rotated.mp4, oppure
a.rotated (2).mp4 se quel nome è già usato, e così via.
  --turn GRADI       in senso orario, a partire dal video come lo mostrano i
                     lettori: 90, 180, 270 o -90; 0 applica alle immagini
                     l&apos;indicazione di rotazione di un telefono (un video che
                     non ce l&apos;ha viene saltato: è già dritto)
  --lossless         copiare i flussi così come sono e ruotare solo
                     l&apos;indicazione di rotazione: immediato, per i lettori attuali
  --output-dir DIR   scrivere le copie in DIR, non accanto a ogni video
Stato di uscita: 0 se ogni video è stato salvato o saltato, 1 se qualcuno non
è riuscito (gli altri vengono salvati comunque), 2 per una riga di comando
errata; Ctrl+C o un segnale di terminazione annulla il salvataggio in corso,
che non lascia nulla, ed esce con 128 più il numero del segnale.
Esempio: pivora --turn 90 --output-dir ruotati ~/Video/viaggio/*.mp4

  --help      mostra questo aiuto ed esce
  --version   mostra la versione ed esce
  --verbose   copia ogni riga del registro sullo standard error
              (anche PIVORA_VERBOSE=1)
  --          fine delle opzioni: dopo, un VIDEO può iniziare con &apos;-&apos;
</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>Va&amp;i</translation>
    </message>
    <message>
        <source>&amp;Quick save</source>
        <translation>Salvataggio &amp;rapido</translation>
    </message>
    <message>
        <source>Save &amp;all remaining with this turn</source>
        <translation>Salva &amp;tutti i rimanenti con questa rotazione</translation>
    </message>
    <message>
        <source>&amp;Next movie</source>
        <translation>Video &amp;successivo</translation>
    </message>
    <message>
        <source>&amp;Previous movie</source>
        <translation>Video &amp;precedente</translation>
    </message>
    <message>
        <source>&amp;Forward 5 seconds</source>
        <translation>&amp;Avanti di 5 secondi</translation>
    </message>
    <message>
        <source>&amp;Back 5 seconds</source>
        <translation>&amp;Indietro di 5 secondi</translation>
    </message>
    <message>
        <source>To the &amp;start</source>
        <translation>All&apos;i&amp;nizio</translation>
    </message>
    <message>
        <source>To the &amp;end</source>
        <translation>Alla &amp;fine</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Riproduci</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Turn anti-clockwise</source>
        <translation>Ruota in senso antiorario</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>Ruota in senso orario</translation>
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
        <translation>%1 (%2 di %3) — Pivora</translation>
    </message>
    <message>
        <source>Several movies at once:
Page Down, Page Up  next, previous
Ctrl+Shift+S  quick save
Ctrl+Shift+A  save all remaining with this turn</source>
        <translation>Più video insieme:
Pag giù, Pag su  successivo, precedente
Ctrl+Maiusc+S  salvataggio rapido
Ctrl+Maiusc+A  salva tutti i rimanenti con questa rotazione</translation>
    </message>
    <message>
        <source>Tab or Shift+Tab	Move between the buttons and the saved copies; Return presses the one in the ring</source>
        <translation>Tab o Maiusc+Tab	Spostarsi tra i pulsanti e le copie salvate; Invio preme quello evidenziato</translation>
    </message>
    <message>
        <source>Open or drop several movies at once: the first is shown, the others wait in order.</source>
        <translation>Apri o trascina più video insieme: il primo viene mostrato, gli altri attendono in ordine.</translation>
    </message>
    <message>
        <source>No free name for the copy of %1</source>
        <translation>Nessun nome libero per la copia di %1</translation>
    </message>
    <message>
        <source>as shown</source>
        <translation>come mostrato</translation>
    </message>
    <message>
        <source>90° clockwise</source>
        <translation>90° in senso orario</translation>
    </message>
    <message>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>90° anti-clockwise</source>
        <translation>90° in senso antiorario</translation>
    </message>
    <message>
        <source>%1 → %2, %3</source>
        <translation>%1 → %2, %3</translation>
    </message>
</context>
</TS>
