<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>Pivora</name>
    <message>
        <source>About Pivora</source>
        <translation>Pivora について</translation>
    </message>
    <message>
        <source>Turns movies by quarter turns and saves rotated MP4 copies.</source>
        <translation>動画を 90 度単位で回転し、回転した MP4 のコピーを保存します。</translation>
    </message>
    <message>
        <source>Built with Qt, FFmpeg, x264 and cubeb.</source>
        <translation>Qt、FFmpeg、x264、cubeb を使用しています。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 が 2 回指定されています</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 には値が必要です</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>不明なオプション &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn takes 90, 180, 270, -90 or 0 degrees, not &apos;%1&apos;</source>
        <translation>--turn に指定できるのは 90、180、270、-90、0 度です (&apos;%1&apos; は不可)</translation>
    </message>
    <message>
        <source>--turn 0 re-encodes the pictures, which --lossless does not</source>
        <translation>--turn 0 は画像を再エンコードしますが、--lossless ではできません</translation>
    </message>
    <message>
        <source>--turn needs at least one movie</source>
        <translation>--turn には動画が 1 つ以上必要です</translation>
    </message>
    <message>
        <source>a movie&apos;s path is empty</source>
        <translation>動画のパスが空です</translation>
    </message>
    <message>
        <source>the output folder&apos;s path is empty</source>
        <translation>出力フォルダーのパスが空です</translation>
    </message>
    <message>
        <source>%1 needs --turn</source>
        <translation>%1 には --turn が必要です</translation>
    </message>
    <message>
        <source>Saving %1 as %2: %3%</source>
        <translation>%1 を %2 として保存中: %3%</translation>
    </message>
    <message>
        <source>not a movie that can be read</source>
        <translation>読み込める動画ではありません</translation>
    </message>
    <message>
        <source>its video cannot be decoded</source>
        <translation>映像をデコードできません</translation>
    </message>
    <message>
        <source>no decoder or encoder for its streams</source>
        <translation>ストリームのデコーダーまたはエンコーダーがありません</translation>
    </message>
    <message>
        <source>it has no picture</source>
        <translation>映像がありません</translation>
    </message>
    <message>
        <source>error %1, see the log</source>
        <translation>エラー %1、ログを参照してください</translation>
    </message>
    <message>
        <source>the output folder %1 is not a folder</source>
        <translation>出力フォルダー %1 はフォルダーではありません</translation>
    </message>
    <message>
        <source>Skipped %1: already upright</source>
        <translation>%1 をスキップしました: すでに正しい向きです</translation>
    </message>
    <message>
        <source>cannot save %1: no free output name: %2</source>
        <translation>%1 を保存できません: 空いている出力名がありません: %2</translation>
    </message>
    <message>
        <source>cannot save %1: %2</source>
        <translation>%1 を保存できません: %2</translation>
    </message>
    <message>
        <source>Saving %1 as %2</source>
        <translation>%1 を %2 として保存中</translation>
    </message>
    <message>
        <source>Saved %1 as %2 (without sound)</source>
        <translation>%1 を %2 として保存しました (音声なし)</translation>
    </message>
    <message>
        <source>Saved %1 as %2</source>
        <translation>%1 を %2 として保存しました</translation>
    </message>
    <message>
        <source>Cancelled %1 (%2): nothing was written</source>
        <translation>%1 を取り消しました (%2): 何も書き込まれていません</translation>
    </message>
    <message>
        <source>Rotated movie not saved</source>
        <translation>回転した動画を保存できませんでした</translation>
    </message>
    <message>
        <source>Rotated movie saved</source>
        <translation>回転した動画を保存しました</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Movie</source>
        <translation>動画(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>開く(&amp;O)…</translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation>保存(&amp;S)…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>終了(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Play/Pause</source>
        <translation>再生/一時停止(&amp;P)</translation>
    </message>
    <message>
        <source>Turn &amp;clockwise</source>
        <translation>時計回りに回転(&amp;C)</translation>
    </message>
    <message>
        <source>Turn &amp;anti-clockwise</source>
        <translation>反時計回りに回転(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>全画面表示(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Keyboard shortcuts</source>
        <translation>キーボードショートカット(&amp;K)</translation>
    </message>
    <message>
        <source>&amp;About Pivora</source>
        <translation>Pivora について(&amp;A)</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 を読み込めません: %2</translation>
    </message>
    <message>
        <source>%1 is not a movie: unknown format</source>
        <translation>%1 は動画ではありません: 不明な形式</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 を開けません: %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1 を開けません</translation>
    </message>
    <message>
        <source>%1 is not a movie: no picture</source>
        <translation>%1 は動画ではありません: 映像がありません</translation>
    </message>
    <message>
        <source>Select movie to rotate</source>
        <translation>回転する動画を選択</translation>
    </message>
    <message>
        <source>Movies</source>
        <translation>動画</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>すべてのファイル</translation>
    </message>
    <message>
        <source>Save rotated movie as</source>
        <translation>回転した動画に名前を付けて保存</translation>
    </message>
    <message>
        <source>MP4, turned and re-encoded — plays everywhere</source>
        <translation>MP4、回転して再エンコード — どこでも再生可能</translation>
    </message>
    <message>
        <source>MP4, lossless turn by rotation tag — instant, for current players</source>
        <translation>MP4、回転タグによる無劣化の回転 — 即座に完了、最近のプレーヤー向け</translation>
    </message>
    <message>
        <source>Save filename must have .mp4 extension.
Can only encode rotated video into MP4!</source>
        <translation>保存するファイル名の拡張子は .mp4 にしてください。
回転した動画は MP4 にしかエンコードできません。</translation>
    </message>
    <message>
        <source>Input and output files must be different!</source>
        <translation>入力ファイルと出力ファイルは別のものにしてください。</translation>
    </message>
    <message>
        <source>Cannot save</source>
        <translation>保存できません</translation>
    </message>
    <message>
        <source>Cannot open the movie</source>
        <translation>動画を開けません</translation>
    </message>
    <message>
        <source>Open a movie or drop it here

Ctrl+O  open    Space  play or pause
← →  turn    Ctrl+S  save a turned copy
F11  full screen</source>
        <translation>動画を開くか、ここにドロップしてください

Ctrl+O  開く    Space  再生/一時停止
← →  回転    Ctrl+S  回転したコピーを保存
F11  全画面表示</translation>
    </message>
    <message>
        <source>Open a movie (Ctrl+O)</source>
        <translation>動画を開く (Ctrl+O)</translation>
    </message>
    <message>
        <source>Play or pause (Space)</source>
        <translation>再生/一時停止 (Space)</translation>
    </message>
    <message>
        <source>Turn anti-clockwise (Left arrow)</source>
        <translation>反時計回りに回転 (左矢印)</translation>
    </message>
    <message>
        <source>Turn clockwise (Right arrow)</source>
        <translation>時計回りに回転 (右矢印)</translation>
    </message>
    <message>
        <source>Save a turned copy (Ctrl+S)</source>
        <translation>回転したコピーを保存 (Ctrl+S)</translation>
    </message>
    <message>
        <source>Confirm exit</source>
        <translation>終了の確認</translation>
    </message>
    <message>
        <source>You still have rotations being saved.
Are you sure you want to exit?</source>
        <translation>回転した動画をまだ保存中です。
本当に終了しますか?</translation>
    </message>
    <message>
        <source> or </source>
        <translation> または </translation>
    </message>
    <message>
        <source>Drop a movie on the window to open it.</source>
        <translation>動画をウィンドウにドロップすると開きます。</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>キーボードショートカット</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>再生 (Space)</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>一時停止 (Space)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>%1 cannot be played: its pictures could not be decoded</source>
        <translation>%1 を再生できません: 映像をデコードできませんでした</translation>
    </message>
    <message>
        <source>Nothing to turn: turn the movie first.</source>
        <translation>回転するものがありません: 先に動画を回転してください。</translation>
    </message>
    <message>
        <source>Required DLL &apos;%1&apos; not found! Can&apos;t start up!</source>
        <translation>必要なコンポーネント &apos;%1&apos; が見つかりません。起動できません。</translation>
    </message>
    <message>
        <source>Pivora only runs on FFmpeg 5.1 or higher. Sorry!</source>
        <translation>Pivora には FFmpeg 5.1 以降が必要です。申し訳ありません。</translation>
    </message>
    <message>
        <source>Pivora only runs on Qt 6.2 or higher. Sorry!</source>
        <translation>Pivora には Qt 6.2 以降が必要です。申し訳ありません。</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>ファイルがありません</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>Stop this save</source>
        <translation>この保存を中止</translation>
    </message>
    <message>
        <source>Remove from the list</source>
        <translation>一覧から削除</translation>
    </message>
    <message>
        <source>Double-click to open its folder</source>
        <translation>ダブルクリックでフォルダーを開きます</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>ファイル: %1</translation>
    </message>
    <message>
        <source>Status: Failed</source>
        <translation>状態: 失敗</translation>
    </message>
    <message>
        <source>Status: Pending</source>
        <translation>状態: 待機中</translation>
    </message>
    <message>
        <source>Status: Complete (without sound)</source>
        <translation>状態: 完了 (音声なし)</translation>
    </message>
    <message>
        <source>Status: Complete</source>
        <translation>状態: 完了</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>状態: %1</translation>
    </message>
    <message>
        <source>The disk is full</source>
        <translation>ディスクがいっぱいです</translation>
    </message>
    <message>
        <source>The movie could not be read: %1</source>
        <translation>動画を読み込めませんでした: %1</translation>
    </message>
    <message>
        <source>Cannot write to %1: %2</source>
        <translation>%1 に書き込めません: %2</translation>
    </message>
    <message>
        <source>The copy could not be made (error %1)</source>
        <translation>コピーを作成できませんでした (エラー %1)</translation>
    </message>
    <message>
        <source>Saved copies</source>
        <translation>保存したコピー</translation>
    </message>
    <message>
        <source>Turn a movie, then save it (Ctrl+S):
its copy is made here.</source>
        <translation>動画を回転してから保存すると (Ctrl+S)、
ここにコピーが作成されます。</translation>
    </message>
    <message>
        <source>The file name is too long (%1 bytes; at most %2): choose a shorter name</source>
        <translation>ファイル名が長すぎます (%1 バイト、最大 %2): もっと短い名前にしてください</translation>
    </message>
    <message>
        <source>%1 is read-only: choose another name</source>
        <translation>%1 は読み取り専用です: 別の名前を選んでください</translation>
    </message>
    <message>
        <source>The folder of %1 is read-only: choose another folder</source>
        <translation>%1 のフォルダーは読み取り専用です: 別のフォルダーを選んでください</translation>
    </message>
    <message>
        <source>Usage: pivora [--help | --version] [MOVIE...]
       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...
</source>
        <translation>使い方: pivora [--help | --version] [MOVIE...]
        pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...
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
        <translation>動画を 90 度単位で回転し、回転した MP4 のコピーを保存します。

--turn を付けないとウィンドウが開き、MOVIE はウィンドウにドロップされた
ときと同じように開かれます。最初の動画が表示され、残りは順番に待機します
(Page Down で次、Page Up で前の動画を開きます)。

--turn を付けるとウィンドウは開きません (ディスプレイは不要です)。各 MOVIE
を 1 つずつ順に回転して保存し、進行状況を標準エラー出力に表示します。何も
上書きしません。a.mp4 のコピーは a.rotated.mp4 で、その名前が使われていれば
a.rotated (2).mp4 のようになります。
  --turn DEGREES     プレーヤーでの表示を基準に時計回りに回転: 90、180、
                     270、-90。0 はスマートフォンの回転タグを画像に適用します
                     (回転タグのない動画はスキップ: すでに正しい向き)
  --lossless         ストリームをそのままコピーし、回転タグだけを回転:
                     即座に完了、最近のプレーヤー向け
  --output-dir DIR   コピーを各動画の隣ではなく DIR に書き込む
終了ステータス: すべての動画が保存またはスキップされたときは 0、失敗したもの
があるときは 1 (ほかの動画は保存されます)、コマンドラインが正しくないときは
2。Ctrl+C または終了シグナルは実行中の保存を取り消し (何も残りません)、128 に
シグナル番号を足した値で終了します。
例: pivora --turn 90 --output-dir turned ~/Videos/trip/*.mp4

  --help      このヘルプを表示して終了
  --version   バージョンを表示して終了
  --verbose   すべてのログ行を標準エラー出力にもコピー (PIVORA_VERBOSE=1 でも可)
  --          オプションの終わり: この後の MOVIE は &apos;-&apos; で始まってもよい
</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>移動(&amp;G)</translation>
    </message>
    <message>
        <source>&amp;Quick save</source>
        <translation>クイック保存(&amp;Q)</translation>
    </message>
    <message>
        <source>Save &amp;all remaining with this turn</source>
        <translation>残りをすべてこの回転で保存(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Next movie</source>
        <translation>次の動画(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Previous movie</source>
        <translation>前の動画(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Forward 5 seconds</source>
        <translation>5 秒進む(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Back 5 seconds</source>
        <translation>5 秒戻る(&amp;B)</translation>
    </message>
    <message>
        <source>To the &amp;start</source>
        <translation>先頭へ(&amp;S)</translation>
    </message>
    <message>
        <source>To the &amp;end</source>
        <translation>末尾へ(&amp;E)</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>再生</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Turn anti-clockwise</source>
        <translation>反時計回りに回転</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>時計回りに回転</translation>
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
        <translation>%1 (%2/%3) — Pivora</translation>
    </message>
    <message>
        <source>Several movies at once:
Page Down, Page Up  next, previous
Ctrl+Shift+S  quick save
Ctrl+Shift+A  save all remaining with this turn</source>
        <translation>複数の動画を一度に:
Page Down, Page Up  次へ、前へ
Ctrl+Shift+S  クイック保存
Ctrl+Shift+A  残りをすべてこの回転で保存</translation>
    </message>
    <message>
        <source>Tab or Shift+Tab	Move between the buttons and the saved copies; Return presses the one in the ring</source>
        <translation>Tab または Shift+Tab	ボタンと保存したコピーの間を移動します。Return で枠の付いた項目を押します</translation>
    </message>
    <message>
        <source>Open or drop several movies at once: the first is shown, the others wait in order.</source>
        <translation>複数の動画を一度に開くかドロップできます。最初の動画が表示され、残りは順番に待機します。</translation>
    </message>
    <message>
        <source>No free name for the copy of %1</source>
        <translation>%1 のコピーに使える名前がありません</translation>
    </message>
    <message>
        <source>as shown</source>
        <translation>表示どおり</translation>
    </message>
    <message>
        <source>90° clockwise</source>
        <translation>時計回りに 90°</translation>
    </message>
    <message>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>90° anti-clockwise</source>
        <translation>反時計回りに 90°</translation>
    </message>
    <message>
        <source>%1 → %2, %3</source>
        <translation>%1 → %2、%3</translation>
    </message>
</context>
</TS>
