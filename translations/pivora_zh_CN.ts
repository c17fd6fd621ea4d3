<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Pivora</name>
    <message>
        <source>About Pivora</source>
        <translation>关于 Pivora</translation>
    </message>
    <message>
        <source>Turns movies by quarter turns and saves rotated MP4 copies.</source>
        <translation>按 90 度旋转视频，并保存旋转后的 MP4 副本。</translation>
    </message>
    <message>
        <source>Built with Qt, FFmpeg, x264 and cubeb.</source>
        <translation>使用 Qt、FFmpeg、x264 和 cubeb 构建。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 指定了两次</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>未知选项 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn takes 90, 180, 270, -90 or 0 degrees, not &apos;%1&apos;</source>
        <translation>--turn 只接受 90、180、270、-90 或 0 度，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--turn 0 re-encodes the pictures, which --lossless does not</source>
        <translation>--turn 0 会重新编码画面，而 --lossless 不会</translation>
    </message>
    <message>
        <source>--turn needs at least one movie</source>
        <translation>--turn 至少需要一个视频</translation>
    </message>
    <message>
        <source>a movie&apos;s path is empty</source>
        <translation>某个视频的路径为空</translation>
    </message>
    <message>
        <source>the output folder&apos;s path is empty</source>
        <translation>输出文件夹的路径为空</translation>
    </message>
    <message>
        <source>%1 needs --turn</source>
        <translation>%1 需要 --turn</translation>
    </message>
    <message>
        <source>Saving %1 as %2: %3%</source>
        <translation>正在将 %1 保存为 %2：%3%</translation>
    </message>
    <message>
        <source>not a movie that can be read</source>
        <translation>不是可读取的视频</translation>
    </message>
    <message>
        <source>its video cannot be decoded</source>
        <translation>无法解码其画面</translation>
    </message>
    <message>
        <source>no decoder or encoder for its streams</source>
        <translation>没有适用于其数据流的解码器或编码器</translation>
    </message>
    <message>
        <source>it has no picture</source>
        <translation>没有画面</translation>
    </message>
    <message>
        <source>error %1, see the log</source>
        <translation>错误 %1，请查看日志</translation>
    </message>
    <message>
        <source>the output folder %1 is not a folder</source>
        <translation>输出文件夹 %1 不是文件夹</translation>
    </message>
    <message>
        <source>Skipped %1: already upright</source>
        <translation>已跳过 %1：已经是正的</translation>
    </message>
    <message>
        <source>cannot save %1: no free output name: %2</source>
        <translation>无法保存 %1：没有可用的输出名称：%2</translation>
    </message>
    <message>
        <source>cannot save %1: %2</source>
        <translation>无法保存 %1：%2</translation>
    </message>
    <message>
        <source>Saving %1 as %2</source>
        <translation>正在将 %1 保存为 %2</translation>
    </message>
    <message>
        <source>Saved %1 as %2 (without sound)</source>
        <translation>已将 %1 保存为 %2（无声音）</translation>
    </message>
    <message>
        <source>Saved %1 as %2</source>
        <translation>已将 %1 保存为 %2</translation>
    </message>
    <message>
        <source>Cancelled %1 (%2): nothing was written</source>
        <translation>已取消 %1（%2）：未写入任何内容</translation>
    </message>
    <message>
        <source>Rotated movie not saved</source>
        <translation>旋转后的视频未保存</translation>
    </message>
    <message>
        <source>Rotated movie saved</source>
        <translation>旋转后的视频已保存</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Movie</source>
        <translation>视频(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>打开(&amp;O)…</translation>
    </message>
    <message>
        <source>&amp;Save…</source>
        <translation>保存(&amp;S)…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Play/Pause</source>
        <translation>播放/暂停(&amp;P)</translation>
    </message>
    <message>
        <source>Turn &amp;clockwise</source>
        <translation>顺时针旋转(&amp;C)</translation>
    </message>
    <message>
        <source>Turn &amp;anti-clockwise</source>
        <translation>逆时针旋转(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>全屏(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Keyboard shortcuts</source>
        <translation>键盘快捷键(&amp;K)</translation>
    </message>
    <message>
        <source>&amp;About Pivora</source>
        <translation>关于 Pivora(&amp;A)</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is not a movie: unknown format</source>
        <translation>%1 不是视频：未知格式</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>%1 cannot be opened</source>
        <translation>无法打开 %1</translation>
    </message>
    <message>
        <source>%1 is not a movie: no picture</source>
        <translation>%1 不是视频：没有画面</translation>
    </message>
    <message>
        <source>Select movie to rotate</source>
        <translation>选择要旋转的视频</translation>
    </message>
    <message>
        <source>Movies</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>所有文件</translation>
    </message>
    <message>
        <source>Save rotated movie as</source>
        <translation>将旋转后的视频另存为</translation>
    </message>
    <message>
        <source>MP4, turned and re-encoded — plays everywhere</source>
        <translation>MP4，旋转并重新编码 — 到处都能播放</translation>
    </message>
    <message>
        <source>MP4, lossless turn by rotation tag — instant, for current players</source>
        <translation>MP4，通过旋转标记无损旋转 — 即时完成，适用于较新的播放器</translation>
    </message>
    <message>
        <source>Save filename must have .mp4 extension.
Can only encode rotated video into MP4!</source>
        <translation>保存的文件名必须使用 .mp4 扩展名。
旋转后的视频只能编码为 MP4！</translation>
    </message>
    <message>
        <source>Input and output files must be different!</source>
        <translation>输入文件和输出文件必须不同！</translation>
    </message>
    <message>
        <source>Cannot save</source>
        <translation>无法保存</translation>
    </message>
    <message>
        <source>Cannot open the movie</source>
        <translation>无法打开视频</translation>
    </message>
    <message>
        <source>Open a movie or drop it here

Ctrl+O  open    Space  play or pause
← →  turn    Ctrl+S  save a turned copy
F11  full screen</source>
        <translation>打开视频或将其拖放到此处

Ctrl+O  打开    空格  播放或暂停
← →  旋转    Ctrl+S  保存旋转后的副本
F11  全屏</translation>
    </message>
    <message>
        <source>Open a movie (Ctrl+O)</source>
        <translation>打开视频 (Ctrl+O)</translation>
    </message>
    <message>
        <source>Play or pause (Space)</source>
        <translation>播放或暂停 (空格)</translation>
    </message>
    <message>
        <source>Turn anti-clockwise (Left arrow)</source>
        <translation>逆时针旋转 (左方向键)</translation>
    </message>
    <message>
        <source>Turn clockwise (Right arrow)</source>
        <translation>顺时针旋转 (右方向键)</translation>
    </message>
    <message>
        <source>Save a turned copy (Ctrl+S)</source>
        <translation>保存旋转后的副本 (Ctrl+S)</translation>
    </message>
    <message>
        <source>Confirm exit</source>
        <translation>确认退出</translation>
    </message>
    <message>
        <source>You still have rotations being saved.
Are you sure you want to exit?</source>
        <translation>仍有旋转后的视频正在保存。
确定要退出吗？</translation>
    </message>
    <message>
        <source> or </source>
        <translation> 或 </translation>
    </message>
    <message>
        <source>Drop a movie on the window to open it.</source>
        <translation>将视频拖放到窗口上即可打开。</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>键盘快捷键</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>播放 (空格)</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>暂停 (空格)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>%1 cannot be played: its pictures could not be decoded</source>
        <translation>无法播放 %1：其画面无法解码</translation>
    </message>
    <message>
        <source>Nothing to turn: turn the movie first.</source>
        <translation>没有需要旋转的内容：请先旋转视频。</translation>
    </message>
    <message>
        <source>Required DLL &apos;%1&apos; not found! Can&apos;t start up!</source>
        <translation>找不到所需组件 &apos;%1&apos;！无法启动！</translation>
    </message>
    <message>
        <source>Pivora only runs on FFmpeg 5.1 or higher. Sorry!</source>
        <translation>Pivora 仅能在 FFmpeg 5.1 或更高版本上运行。抱歉！</translation>
    </message>
    <message>
        <source>Pivora only runs on Qt 6.2 or higher. Sorry!</source>
        <translation>Pivora 仅能在 Qt 6.2 或更高版本上运行。抱歉！</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>没有该文件</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>权限不足</translation>
    </message>
    <message>
        <source>Stop this save</source>
        <translation>停止此次保存</translation>
    </message>
    <message>
        <source>Remove from the list</source>
        <translation>从列表中移除</translation>
    </message>
    <message>
        <source>Double-click to open its folder</source>
        <translation>双击打开其所在文件夹</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>文件：%1</translation>
    </message>
    <message>
        <source>Status: Failed</source>
        <translation>状态：失败</translation>
    </message>
    <message>
        <source>Status: Pending</source>
        <translation>状态：等待中</translation>
    </message>
    <message>
        <source>Status: Complete (without sound)</source>
        <translation>状态：已完成（无声音）</translation>
    </message>
    <message>
        <source>Status: Complete</source>
        <translation>状态：已完成</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>状态：%1</translation>
    </message>
    <message>
        <source>The disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>The movie could not be read: %1</source>
        <translation>无法读取视频：%1</translation>
    </message>
    <message>
        <source>Cannot write to %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>The copy could not be made (error %1)</source>
        <translation>无法制作副本（错误 %1）</translation>
    </message>
    <message>
        <source>Saved copies</source>
        <translation>已保存的副本</translation>
    </message>
    <message>
        <source>Turn a movie, then save it (Ctrl+S):
its copy is made here.</source>
        <translation>旋转视频后保存 (Ctrl+S)：
副本将在此处生成。</translation>
    </message>
    <message>
        <source>The file name is too long (%1 bytes; at most %2): choose a shorter name</source>
        <translation>文件名过长（%1 字节；最多 %2）：请选择较短的名称</translation>
    </message>
    <message>
        <source>%1 is read-only: choose another name</source>
        <translation>%1 是只读的：请选择其他名称</translation>
    </message>
    <message>
        <source>The folder of %1 is read-only: choose another folder</source>
        <translation>%1 所在的文件夹是只读的：请选择其他文件夹</translation>
    </message>
    <message>
        <source>Usage: pivora [--help | --version] [MOVIE...]
       pivora --turn DEGREES [--lossless] [--output-dir DIR] MOVIE...
</source>
        <translation>用法：pivora [--help | --version] [MOVIE...]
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
        <translation>按 90 度旋转视频，并保存旋转后的 MP4 副本。

不带 --turn 时打开窗口，MOVIE 如同拖放到窗口上一样打开：显示第一个，
其余的按顺序等待（Page Down 打开下一个，Page Up 打开上一个）。

带 --turn 时不打开窗口（不需要显示器）：每个 MOVIE 依次旋转后保存，
进度显示在标准错误输出上。不会替换任何文件：a.mp4 的副本是 a.rotated.mp4，
该名称已被占用时为 a.rotated (2).mp4，依此类推。
  --turn DEGREES     以播放器显示的视频为准顺时针旋转：90、180、270 或 -90；
                     0 将手机的旋转标记写入画面（没有旋转标记的视频将被跳过：
                     已经是正的）
  --lossless         原样复制数据流，仅旋转其旋转标记：即时完成，适用于较新的播放器
  --output-dir DIR   将副本写入 DIR，而不是各视频旁边
退出状态：所有视频均已保存或跳过时为 0，有任何失败时为 1（其余视频仍会保存），
命令行错误时为 2；Ctrl+C 或终止信号会取消正在进行的保存（不留下任何文件），
并以 128 加信号编号退出。
示例：pivora --turn 90 --output-dir turned ~/Videos/trip/*.mp4

  --help      显示此帮助并退出
  --version   显示版本并退出
  --verbose   将每一行日志也复制到标准错误输出（也可用 PIVORA_VERBOSE=1）
  --          选项结束：其后的 MOVIE 可以以 &apos;-&apos; 开头
</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>转到(&amp;G)</translation>
    </message>
    <message>
        <source>&amp;Quick save</source>
        <translation>快速保存(&amp;Q)</translation>
    </message>
    <message>
        <source>Save &amp;all remaining with this turn</source>
        <translation>以此旋转保存其余全部(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Next movie</source>
        <translation>下一个视频(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Previous movie</source>
        <translation>上一个视频(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Forward 5 seconds</source>
        <translation>前进 5 秒(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Back 5 seconds</source>
        <translation>后退 5 秒(&amp;B)</translation>
    </message>
    <message>
        <source>To the &amp;start</source>
        <translation>到开头(&amp;S)</translation>
    </message>
    <message>
        <source>To the &amp;end</source>
        <translation>到结尾(&amp;E)</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Turn anti-clockwise</source>
        <translation>逆时针旋转</translation>
    </message>
    <message>
        <source>Turn clockwise</source>
        <translation>顺时针旋转</translation>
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
        <translation>%1（第 %2 个，共 %3 个）— Pivora</translation>
    </message>
    <message>
        <source>Several movies at once:
Page Down, Page Up  next, previous
Ctrl+Shift+S  quick save
Ctrl+Shift+A  save all remaining with this turn</source>
        <translation>一次打开多个视频：
Page Down、Page Up  下一个、上一个
Ctrl+Shift+S  快速保存
Ctrl+Shift+A  以此旋转保存其余全部</translation>
    </message>
    <message>
        <source>Tab or Shift+Tab	Move between the buttons and the saved copies; Return presses the one in the ring</source>
        <translation>Tab 或 Shift+Tab	在按钮和已保存的副本之间移动；按回车键按下带框的项目</translation>
    </message>
    <message>
        <source>Open or drop several movies at once: the first is shown, the others wait in order.</source>
        <translation>可一次打开或拖放多个视频：显示第一个，其余的按顺序等待。</translation>
    </message>
    <message>
        <source>No free name for the copy of %1</source>
        <translation>没有可用于 %1 副本的名称</translation>
    </message>
    <message>
        <source>as shown</source>
        <translation>按显示方向</translation>
    </message>
    <message>
        <source>90° clockwise</source>
        <translation>顺时针 90°</translation>
    </message>
    <message>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>90° anti-clockwise</source>
        <translation>逆时针 90°</translation>
    </message>
    <message>
        <source>%1 → %2, %3</source>
        <translation>%1 → %2，%3</translation>
    </message>
</context>
</TS>
