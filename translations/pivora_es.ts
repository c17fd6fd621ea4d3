<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>Pivora</name>
    <message>
        <source>About Pivora</source>
        <translation>Acerca de Pivora</translation>
    </message>
    <message>
        <source>Turns movies by quarter turns and saves rotated MP4 copies.</source>
        <translation>Gira vídeos en cuartos de vuelta y guarda copias MP4 giradas.</translation>
    </message>
    <message>
        <source>Built with Qt, FFmpeg, x264 and cubeb.</source>
        <translation>Hecho con Qt, FFmpeg, x264 y cubeb.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 aparece dos veces</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 necesita un valor</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>opción desconocida &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn takes 90, 180, 270, -90 or 0 degrees, not &apos;%1&apos;</source>
        <translation>--turn admite 90, 180, 270, -90 o 0 grados, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn 0 re-encodes the pictures, which --lossless does not</source>
        <translation>--turn 0 vuelve a codificar las imágenes, algo que --lossless no hace</translation>
    </message>
    <message>
        <source>--turn needs at least one movie</source>
        <translation>--turn necesita al menos un vídeo</translation>
    </message>
    <message>
        <source>a movie&apos;s path is empty</source>
        <translation>la ruta de un vídeo está vacía</translation>
    </message>
    <message>
        <source>the output folder&apos;s path is empty</source>
        <translation>la ruta de la carpeta de salida está vacía</translation>
    </message>
    <message>
        <source>%1 needs --turn</source>
        <translation>%1 necesita --turn</translation>
    </message>
    <message>
        <source>Saving %1 as %2: %3%</source>
        <translation>Guardando %1 como %2: %3 %</translation>
    </message>
    <message>
        <source>not a movie that can be read</source>
        <translation>no es un vídeo legible</translation>
    </message>
    <message>
        <source>its video cannot be decoded</source>
        <translation>su imagen no se puede decodificar</translation>
    </message>
    <message>
        <source>no decoder or encoder for its streams</source>
        <translation>no hay decodificador ni codificador para sus flujos</translation>
    </message>
    <message>
        <source>it has no picture</source>
        <translation>no tiene imagen</translation>
    </message>
    <message>
        <source>error %1, see the log</source>
        <translation>error %1, consulte el registro</translation>
    </message>
    <message>
        <source>the output folder %1 is not a folder</source>
        <translation>la carpeta de salida %1 no es una carpeta</translation>
    </message>
    <message>
        <source>Skipped %1: already upright</source>
        <translation>%1 omitido: ya está derecho</translation>
    </message>
    <message>
        <source>cannot save %1: no free output name: %2</source>
        <translation>no se puede guardar %1: no hay ningún nombre de salida libre: %2</translation>
    </message>
    <message>
        <source>cannot save %1: %2</source>
        <translation>no se puede guardar %1: %2</translation>
    </message>
    <message>
        <source>Saving %1 as %2</source>
        <translation>Guardando %1 como %2</translation>
    </message>
    <message>
        <source>Saved %1 as %2 (without sound)</source>
        <translation>%1 guardado como %2 (sin sonido)</translation>
    </message>
    <message>
        <source>Saved %1 as %2</source>
        <translation>%1 guardado como %2</translation>
    </message>
    <message>
        <source>Cancelled %1 (%2): nothing was written</source>
        <translation>%1 cancelado (%2): no se escribió nada</translation>
    </message>
    <message>
        <source>Rotated movie not saved</source>
        <translation>Vídeo girado no guardado</translation>
    </message>
    <message>
        <source>Rotated movie saved</source>
        <translation>Vídeo girado guardado</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>&amp;Movie</source>
        <translation>&amp;Vídeo</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>&amp;Abrir…</translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation>&amp;Guardar…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Play/Pause</source>
        <translation>&amp;Reproducir/Pausa</translation>
    </message>
    <message>
        <source>Turn &amp;clockwise</source>
        <translation>Girar en sentido &amp;horario</translation>
    </message>
    <message>
        <source>Turn &amp;anti-clockwise</source>
        <translation>Girar en sentido &amp;antihorario</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>&amp;Pantalla completa</translation>
    </message>
    <message>
        <source>&amp;Keyboard shortcuts</source>
        <translation>&amp;Atajos de teclado</translation>
    </message>
    <message>
        <source>&amp;About Pivora</source>
        <translation>A&amp;cerca de Pivora</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 no se puede leer: %2</translation>
    </message>
    <message>
        <source>%1 is not a movie: unknown format</source>
        <translation>%1 no es un vídeo: formato desconocido</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 no se puede abrir: %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1 no se puede abrir</translation>
    </message>
    <message>
        <source>%1 is not a movie: no picture</source>
        <translation>%1 no es un vídeo: no tiene imagen</translation>
    </message>
    <message>
        <source>Select movie to rotate</source>
        <translation>Seleccione el vídeo que desea girar</translation>
    </message>
    <message>
        <source>Movies</source>
        <translation>Vídeos</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Todos los archivos</translation>
    </message>
    <message>
        <source>Save rotated movie as</source>
        <translation>Guardar el vídeo girado como</translation>
    </message>
    <message>
        <source>MP4, turned and re-encoded — plays everywhere</source>
        <translation>MP4, girado y recodificado — se reproduce en todas partes</translation>
    </message>
    <message>
        <source>MP4, lossless turn by rotation tag — instant, for current players</source>
        <translation>MP4, giro sin pérdida mediante la etiqueta de rotación — instantáneo, para reproductores actuales</translation>
    </message>
    <message>
        <source>Save filename must have .mp4 extension.
Can only encode rotated video into MP4!</source>
        <translation>El nombre del archivo debe tener la extensión .mp4.
¡El vídeo girado solo se puede codificar en MP4!</translation>
    </message>
    <message>
        <source>Input and output files must be different!</source>
        <translation>¡Los archivos de entrada y de salida deben ser distintos!</translation>
    </message>
    <message>
        <source>Cannot save</source>
        <translation>No se puede guardar</translation>
    </message>
    <message>
        <source>Cannot open the movie</source>
        <translation>No se puede abrir el vídeo</translation>
    </message>
    <message>
        <source>Open a movie or drop it here

Ctrl+O  open    Space  play or pause
← →  turn    Ctrl+S  save a turned copy
F11  full screen</source>
        <translation>Abra un vídeo o suéltelo aquí

Ctrl+O  abrir    Espacio  reproducir o pausar
← →  girar    Ctrl+S  guardar una copia girada
F11  pantalla completa</translation>
    </message>
    <message>
        <source>Open a movie (Ctrl+O)</source>
        <translation>Abrir un vídeo (Ctrl+O)</translation>
    </message>
    <message>
        <source>Play or pause (Space)</source>
        <translation>Reproducir o pausar (Espacio)</translation>
    </message>
    <message>
        <source>Turn anti-clockwise (Left arrow)</source>
        <translation>Girar en sentido antihorario (flecha izquierda)</translation>
    </message>
    <message>
        <source>Turn clockwise (Right arrow)</source>
        <translation>Girar en sentido horario (flecha derecha)</translation>
    </message>
    <message>
        <source>Save a turned copy (Ctrl+S)</source>
        <translation>Guardar una copia girada (Ctrl+S)</translation>
    </message>
    <message>
        <source>Confirm exit</source>
        <translation>Confirmar la salida</translation>
    </message>
    <message>
        <source>You still have rotations being saved.
Are you sure you want to exit?</source>
        <translation>Todavía se están guardando vídeos girados.
¿Seguro que desea salir?</translation>
    </message>
    <message>
        <source> or </source>
        <translation> o </translation>
    </message>
    <message>
        <source>Drop a movie on the window to open it.</source>
        <translation>Suelte un vídeo sobre la ventana para abrirlo.</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Atajos de teclado</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Reproducir (Espacio)</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>Pausar (Espacio)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>%1 cannot be played: its pictures could not be decoded</source>
        <translation>%1 no se puede reproducir: sus imágenes no se pudieron decodificar</translation>
    </message>
    <message>
        <source>Nothing to turn: turn the movie first.</source>
        <translation>Nada que girar: gire primero el vídeo.</translation>
    </message>
    <message>
        <source>Required DLL &apos;%1&apos; not found! Can&apos;t start up!</source>
        <translation>¡No se encontró el componente necesario &apos;%1&apos;! ¡No se puede iniciar!</translation>
    </message>
    <message>
        <source>Pivora only runs on FFmpeg 5.1 or higher. Sorry!</source>
        <translation>Pivora solo funciona con FFmpeg 5.1 o posterior. ¡Lo sentimos!</translation>
    </message>
    <message>
        <source>Pivora only runs on Qt 6.2 or higher. Sorry!</source>
        <translation>Pivora solo funciona con Qt 6.2 o posterior. ¡Lo sentimos!</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>no existe el archivo</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>permiso denegado</translation>
    </message>
    <message>
        <source>Stop this save</source>
        <translation>Detener este guardado</translation>
    </message>
    <message>
        <source>Remove from the list</source>
        <translation>Quitar de la lista</translation>
    </message>
    <message>
        <source>Double-click to open its folder</source>
        <translation>Haga doble clic para abrir su carpeta</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Archivo: %1</translation>
    </message>
    <message>
        <source>Status: Failed</source>
        <translation>Estado: fallido</translation>
    </message>
    <message>
        <source>Status: Pending</source>
        <translation>Estado: pendiente</translation>
    </message>
    <message>
        <source>Status: Complete (without sound)</source>
        <translation>Estado: completado (sin sonido)</translation>
    </message>
    <message>
        <source>Status: Complete</source>
        <translation>Estado: completado</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>Estado: %1</translation>
    </message>
    <message>
        <source>The disk is full</source>
        <translation>El disco está lleno</translation>
    </message>
    <message>
        <source>The movie could not be read: %1</source>
        <translation>No se pudo leer el vídeo: %1</translation>
    </message>
    <message>
        <source>Cannot write to %1: %2</source>
        <translation>No se puede escribir en %1: %2</translation>
    </message>
    <message>
        <source>The copy could not be made (error %1)</source>
        <translation>No se pudo hacer la copia (error %1)</translation>
    </message>
    <message>
        <source>Saved copies</source>
        <translation>Copias guardadas</translation>
    </message>
    <message>
        <source>Turn a movie, then save it (Ctrl+S):
its copy is made here.</source>
        <translation>Gire un vídeo y guárdelo (Ctrl+S):
su copia se hace aquí.</translation>
    </message>
    <message>
        <source>The file name is too long (%1 bytes; at most %2): choose a shorter name</source>
        <translation>El nombre del archivo es demasiado largo (%1 bytes; como máximo %2): elija un nombre más corto</translation>
    </message>
    <message>
        <source>%1 is read-only: choose another name</source>
        <translation>%1 es de solo lectura: elija otro nombre</translation>
    </message>
    <message>
        <source>The folder of %1 is read-only: choose another folder</source>
        <translation>La carpeta de %1 es de solo lectura: elija otra carpeta</translation>
    </message>
    <message>
        <source>Usage: pivora [--help | --version] [MOVIE...]
       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...
</source>
        <translation>Uso: pivora [--help | --version] [VÍDEO...]
     pivora --turn GRADOS [--lossless] [--output-dir DIR] VÍDEO...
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
        <translation>Girar vídeos en cuartos de vuelta y guardar copias MP4 giradas.

Sin --turn se abre la ventana con los vídeos como si se hubieran soltado
sobre ella: se muestra el primero y los demás esperan en orden (Av Pág abre
el siguiente, Re Pág el anterior).

Con --turn no se abre ninguna ventana (no hace falta pantalla): cada VÍDEO se
guarda girado, uno tras otro, con el progreso en la salida de error estándar.
No se sustituye nada: la copia de a.mp4 es a.rotated.mp4, o a.rotated (2).mp4
si ese nombre ya existe, y así sucesivamente.
  --turn GRADOS      en sentido horario, desde el vídeo tal como lo muestran
                     los reproductores: 90, 180, 270 o -90; 0 aplica a las
                     imágenes la etiqueta de rotación de un teléfono (un vídeo
                     sin ella se omite: ya está derecho)
  --lossless         copiar los flujos tal cual y girar solo la etiqueta de
                     rotación: instantáneo, para reproductores actuales
  --output-dir DIR   escribir las copias en DIR, no junto a cada vídeo
Estado de salida: 0 si cada vídeo se guardó o se omitió, 1 si alguno falló
(los demás se guardan igualmente), 2 si la línea de órdenes es incorrecta;
Ctrl+C o una señal de terminación cancela el guardado en curso, que no deja
nada, y sale con 128 más el número de la señal.
Ejemplo: pivora --turn 90 --output-dir girados ~/Vídeos/viaje/*.mp4

  --help      mostrar esta ayuda y salir
  --version   mostrar la versión y salir
  --verbose   copiar cada línea del registro en la salida de error estándar
              (también PIVORA_VERBOSE=1)
  --          fin de las opciones: después, un VÍDEO puede empezar por &apos;-&apos;
</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>&amp;Ir</translation>
    </message>
    <message>
        <source>&amp;Quick save</source>
        <translation>Guardado &amp;rápido</translation>
    </message>
    <message>
        <source>Save &amp;all remaining with this turn</source>
        <translation>Guardar &amp;todos los restantes con este giro</translation>
    </message>
    <message>
        <source>&amp;Next movie</source>
        <translation>Vídeo &amp;siguiente</translation>
    </message>
    <message>
        <source>&amp;Previous movie</source>
        <translation>Vídeo &amp;anterior</translation>
    </message>
    <message>
        <source>&amp;Forward 5 seconds</source>
        <translation>Adelan&amp;tar 5 segundos</translation>
    </message>
    <message>
        <source>&amp;Back 5 seconds</source>
        <translation>&amp;Retroceder 5 segundos</translation>
    </message>
    <message>
        <source>To the &amp;start</source>
        <translation>Al &amp;principio</translation>
    </message>
    <message>
        <source>To the &amp;end</source>
        <translation>Al &amp;final</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproducir</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Turn anti-clockwise</source>
        <translation>Girar en sentido antihorario</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>Girar en sentido horario</translation>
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
        <translation>%1 (%2 de %3) — Pivora</translation>
    </message>
    <message>
        <source>Several movies at once:
Page Down, Page Up  next, previous
Ctrl+Shift+S  quick save
Ctrl+Shift+A  save all remaining with this turn</source>
        <translation>Varios vídeos a la vez:
Av Pág, Re Pág  siguiente, anterior
Ctrl+Mayúsculas+S  guardado rápido
Ctrl+Mayúsculas+A  guardar todos los restantes con este giro</translation>
    </message>
    <message>
        <source>Tab or Shift+Tab	Move between the buttons and the saved copies; Return presses the one in the ring</source>
        <translation>Tab o Mayúsculas+Tab	Moverse entre los botones y las copias guardadas; Intro pulsa el que está en el recuadro</translation>
    </message>
    <message>
        <source>Open or drop several movies at once: the first is shown, the others wait in order.</source>
        <translation>Abra o suelte varios vídeos a la vez: se muestra el primero y los demás esperan en orden.</translation>
    </message>
    <message>
        <source>No free name for the copy of %1</source>
        <translation>No hay ningún nombre libre para la copia de %1</translation>
    </message>
    <message>
        <source>as shown</source>
        <translation>tal como se muestra</translation>
    </message>
    <message>
        <source>90° clockwise</source>
        <translation>90° en sentido horario</translation>
    </message>
    <message>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>90° anti-clockwise</source>
        <translation>90° en sentido antihorario</translation>
    </message>
    <message>
        <source>%1 → %2, %3</source>
        <translation>%1 → %2, %3</translation>
    </message>
</context>
</TS>
