<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>Pivora</name>
    <message>
        <source>About Pivora</source>
        <translation>Sobre o Pivora</translation>
    </message>
    <message>
        <source>Turns movies by quarter turns and saves rotated MP4 copies.</source>
        <translation>Gira vídeos em quartos de volta e salva cópias MP4 giradas.</translation>
    </message>
    <message>
        <source>Built with Qt, FFmpeg, x264 and cubeb.</source>
        <translation>Feito com Qt, FFmpeg, x264 e cubeb.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 foi informado duas vezes</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 precisa de um valor</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>opção desconhecida &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn takes 90, 180, 270, -90 or 0 degrees, not &apos;%1&apos;</source>
        <translation>--turn aceita 90, 180, 270, -90 ou 0 graus, não &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn 0 re-encodes the pictures, which --lossless does not</source>
        <translation>--turn 0 recodifica as imagens, o que --lossless não faz</translation>
    </message>
    <message>
        <source>--turn needs at least one movie</source>
        <translation>--turn precisa de pelo menos um vídeo</translation>
    </message>
    <message>
        <source>a movie&apos;s path is empty</source>
        <translation>o caminho de um vídeo está vazio</translation>
    </message>
    <message>
        <source>the output folder&apos;s path is empty</source>
        <translation>o caminho da pasta de saída está vazio</translation>
    </message>
    <message>
        <source>%1 needs --turn</source>
        <translation>%1 precisa de --turn</translation>
    </message>
    <message>
        <source>Saving %1 as %2: %3%</source>
        <translation>Salvando %1 como %2: %3%</translation>
    </message>
    <message>
        <source>not a movie that can be read</source>
        <translation>não é um vídeo legível</translation>
    </message>
    <message>
        <source>its video cannot be decoded</source>
        <translation>a imagem não pode ser decodificada</translation>
    </message>
    <message>
        <source>no decoder or encoder for its streams</source>
        <translation>nenhum decodificador ou codificador para os fluxos</translation>
    </message>
    <message>
        <source>it has no picture</source>
        <translation>não tem imagem</translation>
    </message>
    <message>
        <source>error %1, see the log</source>
        <translation>erro %1, veja o registro</translation>
    </message>
    <message>
        <source>the output folder %1 is not a folder</source>
        <translation>a pasta de saída %1 não é uma pasta</translation>
    </message>
    <message>
        <source>Skipped %1: already upright</source>
        <translation>%1 pulado: já está em pé</translation>
    </message>
    <message>
        <source>cannot save %1: no free output name: %2</source>
        <translation>não é possível salvar %1: nenhum nome de saída livre: %2</translation>
    </message>
    <message>
        <source>cannot save %1: %2</source>
        <translation>não é possível salvar %1: %2</translation>
    </message>
    <message>
        <source>Saving %1 as %2</source>
        <translation>Salvando %1 como %2</translation>
    </message>
    <message>
        <source>Saved %1 as %2 (without sound)</source>
        <translation>%1 salvo como %2 (sem som)</translation>
    </message>
    <message>
        <source>Saved %1 as %2</source>
        <translation>%1 salvo como %2</translation>
    </message>
    <message>
        <source>Cancelled %1 (%2): nothing was written</source>
        <translation>%1 cancelado (%2): nada foi gravado</translation>
    </message>
    <message>
        <source>Rotated movie not saved</source>
        <translation>Vídeo girado não salvo</translation>
    </message>
    <message>
        <source>Rotated movie saved</source>
        <translation>Vídeo girado salvo</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Arquivo</translation>
    </message>
    <message>
        <source>&amp;Movie</source>
        <translation>&amp;Vídeo</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aj&amp;uda</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>&amp;Abrir…</translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation>&amp;Salvar…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Sai&amp;r</translation>
    </message>
    <message>
        <source>&amp;Play/Pause</source>
        <translation>Re&amp;produzir/Pausar</translation>
    </message>
    <message>
        <source>Turn &amp;clockwise</source>
        <translation>Girar no sentido &amp;horário</translation>
    </message>
    <message>
        <source>Turn &amp;anti-clockwise</source>
        <translation>Girar no sentido &amp;anti-horário</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>&amp;Tela cheia</translation>
    </message>
    <message>
        <source>&amp;Keyboard shortcuts</source>
        <translation>&amp;Atalhos de teclado</translation>
    </message>
    <message>
        <source>&amp;About Pivora</source>
        <translation>&amp;Sobre o Pivora</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 não pode ser lido: %2</translation>
    </message>
    <message>
        <source>%1 is not a movie: unknown format</source>
        <translation>%1 não é um vídeo: formato desconhecido</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 não pode ser aberto: %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1 não pode ser aberto</translation>
    </message>
    <message>
        <source>%1 is not a movie: no picture</source>
        <translation>%1 não é um vídeo: não tem imagem</translation>
    </message>
    <message>
        <source>Select movie to rotate</source>
        <translation>Selecione o vídeo a girar</translation>
    </message>
    <message>
        <source>Movies</source>
        <translation>Vídeos</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Todos os arquivos</translation>
    </message>
    <message>
        <source>Save rotated movie as</source>
        <translation>Salvar o vídeo girado como</translation>
    </message>
    <message>
        <source>MP4, turned and re-encoded — plays everywhere</source>
        <translation>MP4, girado e recodificado — toca em qualquer lugar</translation>
    </message>
    <message>
        <source>MP4, lossless turn by rotation tag — instant, for current players</source>
        <translation>MP4, giro sem perdas pela marca de rotação — instantâneo, para players atuais</translation>
    </message>
    <message>
        <source>Save filename must have .mp4 extension.
Can only encode rotated video into MP4!</source>
        <translation>O nome do arquivo deve ter a extensão .mp4.
O vídeo girado só pode ser codificado em MP4!</translation>
    </message>
    <message>
        <source>Input and output files must be different!</source>
        <translation>Os arquivos de entrada e de saída devem ser diferentes!</translation>
    </message>
    <message>
        <source>Cannot save</source>
        <translation>Não é possível salvar</translation>
    </message>
    <message>
        <source>Cannot open the movie</source>
        <translation>Não é possível abrir o vídeo</translation>
    </message>
    <message>
        <source>Open a movie or drop it here

Ctrl+O  open    Space  play or pause
← →  turn    Ctrl+S  save a turned copy
F11  full screen</source>
        <translation>Abra um vídeo ou solte-o aqui

Ctrl+O  abrir    Espaço  reproduzir ou pausar
← →  girar    Ctrl+S  salvar uma cópia girada
F11  tela cheia</translation>
    </message>
    <message>
        <source>Open a movie (Ctrl+O)</source>
        <translation>Abrir um vídeo (Ctrl+O)</translation>
    </message>
    <message>
        <source>Play or pause (Space)</source>
        <translation>Reproduzir ou pausar (Espaço)</translation>
    </message>
    <message>
        <source>Turn anti-clockwise (Left arrow)</source>
        <translation>Girar no sentido anti-horário (seta para a esquerda)</translation>
    </message>
    <message>
        <source>Turn clockwise (Right arrow)</source>
        <translation>Girar no sentido horário (seta para a direita)</translation>
    </message>
    <message>
        <source>Save a turned copy (Ctrl+S)</source>
        <translation>Salvar uma cópia girada (Ctrl+S)</translation>
    </message>
    <message>
        <source>Confirm exit</source>
        <translation>Confirmar a saída</translation>
    </message>
    <message>
        <source>You still have rotations being saved.
Are you sure you want to exit?</source>
        <translation>Ainda há vídeos girados sendo salvos.
Tem certeza de que deseja sair?</translation>
    </message>
    <message>
        <source> or </source>
        <translation> ou </translation>
    </message>
    <message>
        <source>Drop a movie on the window to open it.</source>
        <translation>Solte um vídeo na janela para abri-lo.</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Atalhos de teclado</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Reproduzir (Espaço)</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>Pausar (Espaço)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>%1 cannot be played: its pictures could not be decoded</source>
        <translation>%1 não pode ser reproduzido: as imagens não puderam ser decodificadas</translation>
    </message>
    <message>
        <source>Nothing to turn: turn the movie first.</source>
        <translation>Nada a girar: gire o vídeo primeiro.</translation>
    </message>
    <message>
        <source>Required DLL &apos;%1&apos; not found! Can&apos;t start up!</source>
        <translation>Componente necessário &apos;%1&apos; não encontrado! Não é possível iniciar!</translation>
    </message>
    <message>
        <source>Pivora only runs on FFmpeg 5.1 or higher. Sorry!</source>
        <translation>O Pivora só funciona com FFmpeg 5.1 ou mais recente. Desculpe!</translation>
    </message>
    <message>
        <source>Pivora only runs on Qt 6.2 or higher. Sorry!</source>
        <translation>O Pivora só funciona com Qt 6.2 ou mais recente. Desculpe!</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>arquivo inexistente</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>permissão negada</translation>
    </message>
    <message>
        <source>Stop this save</source>
        <translation>Parar este salvamento</translation>
    </message>
    <message>
        <source>Remove from the list</source>
        <translation>Remover da lista</translation>
    </message>
    <message>
        <source>Double-click to open its folder</source>
        <translation>Clique duas vezes para abrir a pasta</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Arquivo: %1</translation>
    </message>
    <message>
        <source>Status: Failed</source>
        <translation>Status: falhou</translation>
    </message>
    <message>
        <source>Status: Pending</source>
        <translation>Status: pendente</translation>
    </message>
    <message>
        <source>Status: Complete (without sound)</source>
        <translation>Status: concluído (sem som)</translation>
    </message>
    <message>
        <source>Status: Complete</source>
        <translation>Status: concluído</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>Status: %1</translation>
    </message>
    <message>
        <source>The disk is full</source>
        <translation>O disco está cheio</translation>
    </message>
    <message>
        <source>The movie could not be read: %1</source>
        <translation>Não foi possível ler o vídeo: %1</translation>
    </message>
    <message>
        <source>Cannot write to %1: %2</source>
        <translation>Não é possível gravar em %1: %2</translation>
    </message>
    <message>
        <source>The copy could not be made (error %1)</source>
        <translation>Não foi possível fazer a cópia (erro %1)</translation>
    </message>
    <message>
        <source>Saved copies</source>
        <translation>Cópias salvas</translation>
    </message>
    <message>
        <source>Turn a movie, then save it (Ctrl+S):
its copy is made here.</source>
        <translation>Gire um vídeo e salve-o (Ctrl+S):
a cópia é feita aqui.</translation>
    </message>
    <message>
        <source>The file name is too long (%1 bytes; at most %2): choose a shorter name</source>
        <translation>O nome do arquivo é longo demais (%1 bytes; no máximo %2): escolha um nome mais curto</translation>
    </message>
    <message>
        <source>%1 is read-only: choose another name</source>
        <translation>%1 é somente leitura: escolha outro nome</translation>
    </message>
    <message>
        <source>The folder of %1 is read-only: choose another folder</source>
        <translation>A pasta de %1 é somente leitura: escolha outra pasta</translation>
    </message>
    <message>
        <source>Usage: pivora [--help | --version] [MOVIE...]
       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...
</source>
        <translation>Uso: pivora [--help | --version] [VÍDEO...]
     pivora --turn GRAUS [--lossless] [--output-dir DIR] VÍDEO...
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
        <translation>Girar vídeos em quartos de volta e salvar cópias MP4 giradas.

Sem --turn, a janela se abre com os vídeos como se tivessem sido soltos
nela: o primeiro é exibido, os outros aguardam em ordem (Page Down abre o
próximo, Page Up o anterior).

Com --turn, nenhuma janela se abre (não é preciso tela): cada VÍDEO é salvo
girado, um após o outro, com o progresso na saída de erro padrão. Nada é
substituído: a cópia de a.mp4 é a.rotated.mp4, ou a.rotated (2).mp4 quando
esse nome já existe, e assim por diante.
  --turn GRAUS       no sentido horário, a partir do vídeo como os players o
                     mostram: 90, 180, 270 ou -90; 0 grava nas imagens a
                     marca de rotação de um celular (um vídeo sem ela é
                     pulado: já está em pé)
  --lossless         copiar os fluxos como estão e girar só a marca de
                     rotação: instantâneo, para players atuais
  --output-dir DIR   gravar as cópias em DIR, não ao lado de cada vídeo
Status de saída: 0 quando cada vídeo foi salvo ou pulado, 1 quando algum falhou
(os outros são salvos mesmo assim), 2 para uma linha de comando errada; Ctrl+C
ou um sinal de término cancela o salvamento em andamento, que não deixa nada,
e sai com 128 mais o número do sinal.
Exemplo: pivora --turn 90 --output-dir girados ~/Vídeos/viagem/*.mp4

  --help      mostrar esta ajuda e sair
  --version   mostrar a versão e sair
  --verbose   copiar cada linha do registro na saída de erro padrão
              (também PIVORA_VERBOSE=1)
  --          fim das opções: depois disso um VÍDEO pode começar com &apos;-&apos;
</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>&amp;Ir</translation>
    </message>
    <message>
        <source>&amp;Quick save</source>
        <translation>Salvamento rá&amp;pido</translation>
    </message>
    <message>
        <source>Save &amp;all remaining with this turn</source>
        <translation>Salvar &amp;todos os restantes com este giro</translation>
    </message>
    <message>
        <source>&amp;Next movie</source>
        <translation>&amp;Próximo vídeo</translation>
    </message>
    <message>
        <source>&amp;Previous movie</source>
        <translation>Vídeo &amp;anterior</translation>
    </message>
    <message>
        <source>&amp;Forward 5 seconds</source>
        <translation>Avançar 5 &amp;segundos</translation>
    </message>
    <message>
        <source>&amp;Back 5 seconds</source>
        <translation>&amp;Voltar 5 segundos</translation>
    </message>
    <message>
        <source>To the &amp;start</source>
        <translation>Para o &amp;início</translation>
    </message>
    <message>
        <source>To the &amp;end</source>
        <translation>Para o &amp;fim</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproduzir</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausar</translation>
    </message>
    <message>
        <source>Turn anti-clockwise</source>
        <translation>Girar no sentido anti-horário</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>Girar no sentido horário</translation>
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
        <translation>Vários vídeos de uma vez:
Page Down, Page Up  próximo, anterior
Ctrl+Shift+S  salvamento rápido
Ctrl+Shift+A  salvar todos os restantes com este giro</translation>
    </message>
    <message>
        <source>Tab or Shift+Tab	Move between the buttons and the saved copies; Return presses the one in the ring</source>
        <translation>Tab ou Shift+Tab	Mover entre os botões e as cópias salvas; Enter pressiona o que está destacado</translation>
    </message>
    <message>
        <source>Open or drop several movies at once: the first is shown, the others wait in order.</source>
        <translation>Abra ou solte vários vídeos de uma vez: o primeiro é exibido, os outros aguardam em ordem.</translation>
    </message>
    <message>
        <source>No free name for the copy of %1</source>
        <translation>Nenhum nome livre para a cópia de %1</translation>
    </message>
    <message>
        <source>as shown</source>
        <translation>como exibido</translation>
    </message>
    <message>
        <source>90° clockwise</source>
        <translation>90° no sentido horário</translation>
    </message>
    <message>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>90° anti-clockwise</source>
        <translation>90° no sentido anti-horário</translation>
    </message>
    <message>
        <source>%1 → %2, %3</source>
        <translation>%1 → %2, %3</translation>
    </message>
</context>
</TS>
