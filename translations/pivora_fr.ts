<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Pivora</name>
    <message>
        <source>About Pivora</source>
        <translation>À propos de Pivora</translation>
    </message>
    <message>
        <source>Turns movies by quarter turns and saves rotated MP4 copies.</source>
        <translation>Tourne les vidéos par quarts de tour et enregistre des copies MP4 tournées.</translation>
    </message>
    <message>
        <source>Built with Qt, FFmpeg, x264 and cubeb.</source>
        <translation>Conçu avec Qt, FFmpeg, x264 et cubeb.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 est donné deux fois</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 demande une valeur</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>option inconnue &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn takes 90, 180, 270, -90 or 0 degrees, not &apos;%1&apos;</source>
        <translation>--turn accepte 90, 180, 270, -90 ou 0 degrés, pas &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn 0 re-encodes the pictures, which --lossless does not</source>
        <translation>--turn 0 réencode les images, ce que --lossless ne fait pas</translation>
    </message>
    <message>
        <source>--turn needs at least one movie</source>
        <translation>--turn demande au moins une vidéo</translation>
    </message>
    <message>
        <source>a movie&apos;s path is empty</source>
        <translation>le chemin d&apos;une vidéo est vide</translation>
    </message>
    <message>
        <source>the output folder&apos;s path is empty</source>
        <translation>le chemin du dossier de sortie est vide</translation>
    </message>
    <message>
        <source>%1 needs --turn</source>
        <translation>%1 demande --turn</translation>
    </message>
    <message>
        <source>Saving %1 as %2: %3%</source>
        <translation>Enregistrement de %1 sous %2 : %3 %</translation>
    </message>
    <message>
        <source>not a movie that can be read</source>
        <translation>pas une vidéo lisible</translation>
    </message>
    <message>
        <source>its video cannot be decoded</source>
        <translation>son image ne peut pas être décodée</translation>
    </message>
    <message>
        <source>no decoder or encoder for its streams</source>
        <translation>aucun décodeur ou encodeur pour ses flux</translation>
    </message>
    <message>
        <source>it has no picture</source>
        <translation>elle n&apos;a pas d&apos;image</translation>
    </message>
    <message>
        <source>error %1, see the log</source>
        <translation>erreur %1, voir le journal</translation>
    </message>
    <message>
        <source>the output folder %1 is not a folder</source>
        <translation>le dossier de sortie %1 n&apos;est pas un dossier</translation>
    </message>
    <message>
        <source>Skipped %1: already upright</source>
        <translation>%1 ignorée : déjà droite</translation>
    </message>
    <message>
        <source>cannot save %1: no free output name: %2</source>
        <translation>impossible d&apos;enregistrer %1 : aucun nom de sortie libre : %2</translation>
    </message>
    <message>
        <source>cannot save %1: %2</source>
        <translation>impossible d&apos;enregistrer %1 : %2</translation>
    </message>
    <message>
        <source>Saving %1 as %2</source>
        <translation>Enregistrement de %1 sous %2</translation>
    </message>
    <message>
        <source>Saved %1 as %2 (without sound)</source>
        <translation>%1 enregistrée sous %2 (sans le son)</translation>
    </message>
    <message>
        <source>Saved %1 as %2</source>
        <translation>%1 enregistrée sous %2</translation>
    </message>
    <message>
        <source>Cancelled %1 (%2): nothing was written</source>
        <translation>%1 annulée (%2) : rien n&apos;a été écrit</translation>
    </message>
    <message>
        <source>Rotated movie not saved</source>
        <translation>Vidéo tournée non enregistrée</translation>
    </message>
    <message>
        <source>Rotated movie saved</source>
        <translation>Vidéo tournée enregistrée</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Movie</source>
        <translation>&amp;Vidéo</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>&amp;Ouvrir…</translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation>&amp;Enregistrer…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Play/Pause</source>
        <translation>&amp;Lecture/Pause</translation>
    </message>
    <message>
        <source>Turn &amp;clockwise</source>
        <translation>Tourner dans le sens &amp;horaire</translation>
    </message>
    <message>
        <source>Turn &amp;anti-clockwise</source>
        <translation>Tourner dans le sens &amp;antihoraire</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>Plein é&amp;cran</translation>
    </message>
    <message>
        <source>&amp;Keyboard shortcuts</source>
        <translation>&amp;Raccourcis clavier</translation>
    </message>
    <message>
        <source>&amp;About Pivora</source>
        <translation>À &amp;propos de Pivora</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 ne peut pas être lu : %2</translation>
    </message>
    <message>
        <source>%1 is not a movie: unknown format</source>
        <translation>%1 n&apos;est pas une vidéo : format inconnu</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 ne peut pas être ouvert : %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1 ne peut pas être ouvert</translation>
    </message>
    <message>
        <source>%1 is not a movie: no picture</source>
        <translation>%1 n&apos;est pas une vidéo : aucune image</translation>
    </message>
    <message>
        <source>Select movie to rotate</source>
        <translation>Choisir la vidéo à tourner</translation>
    </message>
    <message>
        <source>Movies</source>
        <translation>Vidéos</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>Save rotated movie as</source>
        <translation>Enregistrer la vidéo tournée sous</translation>
    </message>
    <message>
        <source>MP4, turned and re-encoded — plays everywhere</source>
        <translation>MP4, tournée et réencodée — lisible partout</translation>
    </message>
    <message>
        <source>MP4, lossless turn by rotation tag — instant, for current players</source>
        <translation>MP4, tournée sans perte par l&apos;indication de rotation — instantané, pour les lecteurs récents</translation>
    </message>
    <message>
        <source>Save filename must have .mp4 extension.
Can only encode rotated video into MP4!</source>
        <translation>Le nom du fichier doit avoir l&apos;extension .mp4.
La vidéo tournée ne peut être encodée qu&apos;en MP4 !</translation>
    </message>
    <message>
        <source>Input and output files must be different!</source>
        <translation>Les fichiers d&apos;entrée et de sortie doivent être différents !</translation>
    </message>
    <message>
        <source>Cannot save</source>
        <translation>Enregistrement impossible</translation>
    </message>
    <message>
        <source>Cannot open the movie</source>
        <translation>Impossible d&apos;ouvrir la vidéo</translation>
    </message>
    <message>
        <source>Open a movie or drop it here

Ctrl+O  open    Space  play or pause
← →  turn    Ctrl+S  save a turned copy
F11  full screen</source>
        <translation>Ouvrez une vidéo ou déposez-la ici

Ctrl+O  ouvrir    Espace  lecture ou pause
← →  tourner    Ctrl+S  enregistrer une copie tournée
F11  plein écran</translation>
    </message>
    <message>
        <source>Open a movie (Ctrl+O)</source>
        <translation>Ouvrir une vidéo (Ctrl+O)</translation>
    </message>
    <message>
        <source>Play or pause (Space)</source>
        <translation>Lecture ou pause (Espace)</translation>
    </message>
    <message>
        <source>Turn anti-clockwise (Left arrow)</source>
        <translation>Tourner dans le sens antihoraire (flèche gauche)</translation>
    </message>
    <message>
        <source>Turn clockwise (Right arrow)</source>
        <translation>Tourner dans le sens horaire (flèche droite)</translation>
    </message>
    <message>
        <source>Save a turned copy (Ctrl+S)</source>
        <translation>Enregistrer une copie tournée (Ctrl+S)</translation>
    </message>
    <message>
        <source>Confirm exit</source>
        <translation>Confirmer la fermeture</translation>
    </message>
    <message>
        <source>You still have rotations being saved.
Are you sure you want to exit?</source>
        <translation>Des vidéos tournées sont encore en cours d&apos;enregistrement.
Voulez-vous vraiment quitter ?</translation>
    </message>
    <message>
        <source> or </source>
        <translation> ou </translation>
    </message>
    <message>
        <source>Drop a movie on the window to open it.</source>
        <translation>Déposez une vidéo sur la fenêtre pour l&apos;ouvrir.</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Raccourcis clavier</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Lecture (Espace)</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>Pause (Espace)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>%1 cannot be played: its pictures could not be decoded</source>
        <translation>%1 ne peut pas être lu : ses images n&apos;ont pas pu être décodées</translation>
    </message>
    <message>
        <source>Nothing to turn: turn the movie first.</source>
        <translation>Rien à tourner : tournez d&apos;abord la vidéo.</translation>
    </message>
    <message>
        <source>Required DLL &apos;%1&apos; not found! Can&apos;t start up!</source>
        <translation>Composant requis &apos;%1&apos; introuvable ! Impossible de démarrer !</translation>
    </message>
    <message>
        <source>Pivora only runs on FFmpeg 5.1 or higher. Sorry!</source>
        <translation>Pivora ne fonctionne qu&apos;avec FFmpeg 5.1 ou plus récent. Désolé !</translation>
    </message>
    <message>
        <source>Pivora only runs on Qt 6.2 or higher. Sorry!</source>
        <translation>Pivora ne fonctionne qu&apos;avec Qt 6.2 ou plus récent. Désolé !</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>fichier introuvable</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>permission refusée</translation>
    </message>
    <message>
        <source>Stop this save</source>
        <translation>Arrêter cet enregistrement</translation>
    </message>
    <message>
        <source>Remove from the list</source>
        <translation>Retirer de la liste</translation>
    </message>
    <message>
        <source>Double-click to open its folder</source>
        <translation>Double-cliquez pour ouvrir son dossier</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Fichier : %1</translation>
    </message>
    <message>
        <source>Status: Failed</source>
        <translation>État : échec</translation>
    </message>
    <message>
        <source>Status: Pending</source>
        <translation>État : en attente</translation>
    </message>
    <message>
        <source>Status: Complete (without sound)</source>
        <translation>État : terminé (sans le son)</translation>
    </message>
    <message>
        <source>Status: Complete</source>
        <translation>État : terminé</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>État : %1</translation>
    </message>
    <message>
        <source>The disk is full</source>
        <translation>Le disque est plein</translation>
    </message>
    <message>
        <source>The movie could not be read: %1</source>
        <translation>La vidéo n&apos;a pas pu être lue : %1</translation>
    </message>
    <message>
        <source>Cannot write to %1: %2</source>
        <translation>Impossible d&apos;écrire dans %1 : %2</translation>
    </message>
    <message>
        <source>The copy could not be made (error %1)</source>
        <translation>La copie n&apos;a pas pu être faite (erreur %1)</translation>
    </message>
    <message>
        <source>Saved copies</source>
        <translation>Copies enregistrées</translation>
    </message>
    <message>
        <source>Turn a movie, then save it (Ctrl+S):
its copy is made here.</source>
        <translation>Tournez une vidéo, puis enregistrez-la (Ctrl+S) :
sa copie est faite ici.</translation>
    </message>
    <message>
        <source>The file name is too long (%1 bytes; at most %2): choose a shorter name</source>
        <translation>Le nom du fichier est trop long (%1 octets ; au plus %2) : choisissez un nom plus court</translation>
    </message>
    <message>
        <source>%1 is read-only: choose another name</source>
        <translation>%1 est en lecture seule : choisissez un autre nom</translation>
    </message>
    <message>
        <source>The folder of %1 is read-only: choose another folder</source>
        <translation>Le dossier de %1 est en lecture seule : choisissez un autre dossier</translation>
    </message>
    <message>
        <source>Usage: pivora [--help | --version] [MOVIE...]
       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...
</source>
        <translation>Usage : pivora [--help | --version] [VIDÉO...]
        pivora --turn DEGRÉS [--lossless] [--output-dir RÉP] VIDÉO...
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
        <translation>Tourner des vidéos par quarts de tour et enregistrer des copies MP4 tournées.

Sans --turn, la fenêtre s&apos;ouvre avec les vidéos comme si elles y avaient
été déposées : la première est affichée, les autres attendent dans l&apos;ordre
(Page suivante ouvre la suivante, Page précédente la précédente).

Avec --turn, aucune fenêtre ne s&apos;ouvre (aucun affichage n&apos;est nécessaire) :
chaque VIDÉO est enregistrée tournée, l&apos;une après l&apos;autre, avec la progression
sur la sortie d&apos;erreur standard. Rien n&apos;est remplacé : la copie de a.mp4 est
a.rotated.mp4, ou a.rotated (2).mp4 si ce nom est pris, et ainsi de suite.
  --turn DEGRÉS      dans le sens horaire, à partir de la vidéo telle que les
                     lecteurs l&apos;affichent : 90, 180, 270 ou -90 ; 0 écrit
                     l&apos;indication de rotation d&apos;un téléphone dans les images
                     (une vidéo sans indication est ignorée : déjà droite)
  --lossless         copier les flux tels quels et ne tourner que l&apos;indication
                     de rotation : instantané, pour les lecteurs récents
  --output-dir RÉP   écrire les copies dans RÉP, pas à côté de chaque vidéo
Code de sortie : 0 si chaque vidéo a été enregistrée ou ignorée, 1 si l&apos;une a
échoué (les autres sont quand même enregistrées), 2 pour une ligne de commande
erronée ; Ctrl+C ou un signal de fin annule l&apos;enregistrement en cours, qui ne
laisse rien, et sort avec 128 plus le numéro du signal.
Exemple : pivora --turn 90 --output-dir tournees ~/Vidéos/voyage/*.mp4

  --help      afficher cette aide et quitter
  --version   afficher la version et quitter
  --verbose   copier chaque ligne du journal sur la sortie d&apos;erreur standard
              (aussi PIVORA_VERBOSE=1)
  --          fin des options : une VIDÉO peut ensuite commencer par &apos;-&apos;
</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>A&amp;ller</translation>
    </message>
    <message>
        <source>&amp;Quick save</source>
        <translation>Enregistrement &amp;rapide</translation>
    </message>
    <message>
        <source>Save &amp;all remaining with this turn</source>
        <translation>Enregistrer &amp;toutes les vidéos restantes avec cette rotation</translation>
    </message>
    <message>
        <source>&amp;Next movie</source>
        <translation>Vidéo &amp;suivante</translation>
    </message>
    <message>
        <source>&amp;Previous movie</source>
        <translation>Vidéo &amp;précédente</translation>
    </message>
    <message>
        <source>&amp;Forward 5 seconds</source>
        <translation>&amp;Avancer de 5 secondes</translation>
    </message>
    <message>
        <source>&amp;Back 5 seconds</source>
        <translation>&amp;Reculer de 5 secondes</translation>
    </message>
    <message>
        <source>To the &amp;start</source>
        <translation>Au &amp;début</translation>
    </message>
    <message>
        <source>To the &amp;end</source>
        <translation>À la &amp;fin</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Lecture</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Turn anti-clockwise</source>
        <translation>Tourner dans le sens antihoraire</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>Tourner dans le sens horaire</translation>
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
        <translation>%1 (%2 sur %3) — Pivora</translation>
    </message>
    <message>
        <source>Several movies at once:
Page Down, Page Up  next, previous
Ctrl+Shift+S  quick save
Ctrl+Shift+A  save all remaining with this turn</source>
        <translation>Plusieurs vidéos à la fois :
Page suivante, Page précédente  suivante, précédente
Ctrl+Maj+S  enregistrement rapide
Ctrl+Maj+A  enregistrer toutes les vidéos restantes avec cette rotation</translation>
    </message>
    <message>
        <source>Tab or Shift+Tab	Move between the buttons and the saved copies; Return presses the one in the ring</source>
        <translation>Tab ou Maj+Tab	Passer d&apos;un bouton à l&apos;autre et aux copies enregistrées ; Entrée appuie sur celui qui est encadré</translation>
    </message>
    <message>
        <source>Open or drop several movies at once: the first is shown, the others wait in order.</source>
        <translation>Ouvrez ou déposez plusieurs vidéos à la fois : la première est affichée, les autres attendent dans l&apos;ordre.</translation>
    </message>
    <message>
        <source>No free name for the copy of %1</source>
        <translation>Aucun nom libre pour la copie de %1</translation>
    </message>
    <message>
        <source>as shown</source>
        <translation>tel qu&apos;affiché</translation>
    </message>
    <message>
        <source>90° clockwise</source>
        <translation>90° dans le sens horaire</translation>
    </message>
    <message>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>90° anti-clockwise</source>
        <translation>90° dans le sens antihoraire</translation>
    </message>
    <message>
        <source>%1 → %2, %3</source>
        <translation>%1 → %2, %3</translation>
    </message>
</context>
</TS>
