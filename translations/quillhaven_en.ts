<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Quillhaven</name>
    <message>
        <source>準備完了</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>メインディスプレイを確認中</source>
        <translation>Checking the main display</translation>
    </message>
    <message>
        <source>メインディスプレイなし</source>
        <translation>No main display</translation>
    </message>
    <message>
        <source>ノッチあり・</source>
        <translation>Notch · </translation>
    </message>
    <message>
        <source>ノッチなし・</source>
        <translation>No notch · </translation>
    </message>
    <message>
        <source> × </source>
        <translation> × </translation>
    </message>
    <message>
        <source>ノッチを目立たなくしています</source>
        <translation>Hiding the notch</translation>
    </message>
    <message>
        <source>メインディスプレイを取得できませんでした</source>
        <translation>Could not find the main display</translation>
    </message>
    <message>
        <source>ノッチのあるパネルが表示されるまで元の壁紙を表示しています</source>
        <translation>Showing your own wallpaper until the notched panel is back</translation>
    </message>
    <message>
        <source>ミラーリング中は元の壁紙を表示しています</source>
        <translation>Showing your own wallpaper while the displays are mirrored</translation>
    </message>
    <message>
        <source>メインディスプレイにノッチが見つかりません</source>
        <translation>The main display has no notch</translation>
    </message>
    <message>
        <source>現在の壁紙を取得できませんでした</source>
        <translation>Could not read the current wallpaper</translation>
    </message>
    <message>
        <source>静止画の壁紙だけに対応しています</source>
        <translation>Only still pictures are supported as wallpaper</translation>
    </message>
    <message>
        <source>元の壁紙を記録できないため、壁紙を変更しません</source>
        <translation>The wallpaper is left unchanged because the original could not be recorded</translation>
    </message>
    <message>
        <source>加工できない壁紙をそのまま表示しています: </source>
        <translation>Showing the wallpaper as it is, since it cannot be processed: </translation>
    </message>
    <message>
        <source>壁紙のファイルを読み込めません: </source>
        <translation>Cannot read the wallpaper file: </translation>
    </message>
    <message>
        <source>元の壁紙が見つかりません: </source>
        <translation>The original wallpaper is missing: </translation>
    </message>
    <message>
        <source>元の壁紙の記録を読み込めないため、加工した壁紙のままにしています。デスクトップの設定で壁紙を選び直してください</source>
        <translation>The record of the original wallpaper cannot be read, so the processed wallpaper stays. Choose a wallpaper again in the desktop&apos;s settings</translation>
    </message>
    <message>
        <source>元の壁紙の記録を使えません: </source>
        <translation>The record of the original wallpaper cannot be used: </translation>
    </message>
    <message>
        <source>壁紙を処理しています…</source>
        <translation>Processing the wallpaper…</translation>
    </message>
    <message>
        <source>元の壁紙の記録がありません</source>
        <translation>No original wallpaper is recorded</translation>
    </message>
    <message>
        <source>元の壁紙に戻しました</source>
        <translation>The original wallpaper is back</translation>
    </message>
    <message>
        <source>元の壁紙に戻せませんでした: </source>
        <translation>Could not restore the original wallpaper: </translation>
    </message>
    <message>
        <source>デスクトップが設定を反映しませんでした</source>
        <translation>The desktop did not take the settings</translation>
    </message>
    <message>
        <source>ログイン時の起動を有効にしました</source>
        <translation>Quillhaven now starts at login</translation>
    </message>
    <message>
        <source>ログイン時の起動を無効にしました</source>
        <translation>Quillhaven no longer starts at login</translation>
    </message>
    <message>
        <source>ログイン項目を変更できませんでした: </source>
        <translation>Could not change the login item: </translation>
    </message>
    <message>
        <source>このデスクトップ環境の壁紙には対応していません</source>
        <translation>This desktop's wallpaper is not supported</translation>
    </message>
    <message>
        <source>仮想デスクトップのファイル %1 を読み取れません</source>
        <translation>Cannot read the virtual desktop file %1</translation>
    </message>
    <message>
        <source>ファイルではない壁紙は設定できません: %1</source>
        <translation>Only a file can be set as wallpaper: %1</translation>
    </message>
    <message>
        <source>壁紙のファイルがありません: %1</source>
        <translation>The wallpaper file is missing: %1</translation>
    </message>
    <message>
        <source>ディスプレイ「%1」は仮想デスクトップにありません</source>
        <translation>The virtual desktop has no display “%1”</translation>
    </message>
    <message>
        <source>GNOME の壁紙設定 (org.gnome.desktop.background) が見つかりません</source>
        <translation>GNOME's wallpaper settings (org.gnome.desktop.background) are missing</translation>
    </message>
    <message>
        <source>ローカルファイル以外の壁紙は設定できません</source>
        <translation>Only a local file can be set as wallpaper</translation>
    </message>
    <message>
        <source>GNOME の壁紙設定は変更が禁止されています</source>
        <translation>GNOME's wallpaper settings are locked</translation>
    </message>
    <message>
        <source>GNOME の設定サービス (dconf) が 2 秒以内に応答しませんでした</source>
        <translation>GNOME's settings service (dconf) did not answer within 2 seconds</translation>
    </message>
    <message>
        <source>記録された設定は GNOME の壁紙設定ではありません</source>
        <translation>The recorded settings are not GNOME wallpaper settings</translation>
    </message>
    <message>
        <source>GNOME の背景 XML を読み込めません: %1</source>
        <translation>Cannot read the GNOME background XML: %1</translation>
    </message>
    <message>
        <source>ファイルではない壁紙は設定できません</source>
        <translation>Only a file can be set as wallpaper</translation>
    </message>
    <message>
        <source>このディスプレイに当たる Plasma の画面が見つかりません</source>
        <translation>Plasma has no screen for this display</translation>
    </message>
    <message>
        <source>Plasma の応答を読み取れません</source>
        <translation>Cannot read Plasma's answer</translation>
    </message>
    <message>
        <source>このディスプレイに Plasma のデスクトップがありません</source>
        <translation>Plasma has no desktop on this display</translation>
    </message>
    <message>
        <source>Plasma のシェルが 1.5 秒以内に応答しませんでした (org.kde.plasmashell)</source>
        <translation>Plasma's shell did not answer within 1.5 seconds (org.kde.plasmashell)</translation>
    </message>
    <message>
        <source>Plasma のシェルが起動していません (org.kde.plasmashell)</source>
        <translation>Plasma's shell is not running (org.kde.plasmashell)</translation>
    </message>
    <message>
        <source>Plasma のシェルと通信できませんでした: </source>
        <translation>Could not talk to Plasma's shell: </translation>
    </message>
    <message>
        <source>記録された設定は Plasma の壁紙設定ではありません</source>
        <translation>The recorded settings are not Plasma wallpaper settings</translation>
    </message>
    <message>
        <source>壁紙プラグインが静止画用ではないため変更しません（%1）</source>
        <translation>The wallpaper plugin is not for still pictures, so it is left unchanged (%1)</translation>
    </message>
    <message>
        <source>この壁紙は静止画として読み込めません</source>
        <translation>This wallpaper cannot be read as a still picture</translation>
    </message>
    <message>
        <source>壁紙を加工するための画像を作成できません</source>
        <translation>Cannot create the image to process the wallpaper</translation>
    </message>
    <message>
        <source>加工した壁紙を保存できません</source>
        <translation>Cannot save the processed wallpaper</translation>
    </message>
    <message>
        <source>: 生成フォルダへのリンクの先がありません</source>
        <translation>: the link to the generated folder leads nowhere</translation>
    </message>
    <message>
        <source>: 生成フォルダの場所にフォルダではないものがあります</source>
        <translation>: something that is not a folder is where the generated folder should be</translation>
    </message>
    <message>
        <source>ノッチを目立たなくする</source>
        <translation>Hide the Notch</translation>
    </message>
    <message>
        <source>ログイン時に起動</source>
        <translation>Start at Login</translation>
    </message>
    <message>
        <source>壁紙を再処理</source>
        <translation>Reprocess Wallpaper</translation>
    </message>
    <message>
        <source>壁紙を維持して終了</source>
        <translation>Quit, Keeping the Wallpaper</translation>
    </message>
    <message>
        <source>元に戻して終了</source>
        <translation>Restore and Quit</translation>
    </message>
    <message>
        <source>ファイルを開けません</source>
        <translation>The file cannot be opened</translation>
    </message>
    <message>
        <source>画像のファイルではありません</source>
        <translation>The file is not a picture</translation>
    </message>
    <message>
        <source>%1 の動く画像です。静止画の壁紙だけに対応しています</source>
        <translation>The %1 picture is animated; only still wallpapers are supported</translation>
    </message>
    <message>
        <source>%1 の画像を読み込む部品がこのシステムにありません</source>
        <translation>Nothing on this system reads %1 pictures</translation>
    </message>
    <message>
        <source>%1 のファイルが壊れているか、途中で切れています</source>
        <translation>The %1 file is damaged or cut short</translation>
    </message>
    <message>
        <source>%1 の画像が大きすぎて読み込めません</source>
        <translation>The %1 picture is too large to read</translation>
    </message>
    <message>
        <source>%1 の画像の読み込みが時間内に終わりませんでした</source>
        <translation>Reading the %1 picture did not finish in time</translation>
    </message>
    <message>
        <source>%1 の画像の読み込み中にデコーダーが異常終了しました</source>
        <translation>The %1 decoder stopped unexpectedly</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>image</translation>
    </message>
    <message>
        <source>使い方: quillhaven [--enable | --disable | --reprocess | --status | --self-test]
        quillhaven --help | --version
</source>
        <translation>Usage: quillhaven [--enable | --disable | --reprocess | --status | --self-test]
       quillhaven --help | --version
</translation>
    </message>
    <message>
        <source>
オプションなしでは、トレイのアプリを起動します(起動済みなら何もしません)。

起動中の Quillhaven へのコマンド(D-Bus 経由):
  --enable      効果をオンにします。起動していなければ先に起動します
  --disable     効果をオフにして、元の壁紙に戻します。起動していなければ先に
                起動します
  --reprocess   今の壁紙をもう一度処理します(効果がオンのときだけ)
  --status      状態と、ノッチのあるパネルの概要を表示します

  --self-test   適用と復元を一度だけ自動で行い、終了します
  -h, --help    このヘルプを表示して終了します
  --version     バージョンを表示して終了します

終了ステータス: 0 は完了。1 は Quillhaven が起動していない、接続できない、または
コマンドが失敗したとき。2 は引数の誤り。3 は Quillhaven が壁紙を処理中で、
コマンドを実行しなかったとき。
</source>
        <translation>
Without an option, starts the tray app (nothing happens when it already runs).

Commands for the running Quillhaven (over D-Bus):
  --enable      switch the effect on; starts Quillhaven first when none runs
  --disable     switch the effect off and put your own wallpaper back; starts
                Quillhaven first when none runs
  --reprocess   process the current wallpaper again (only while the effect is on)
  --status      print the status line and the notched panel&apos;s summary

  --self-test   run one unattended apply-and-restore cycle, then quit
  -h, --help    show this help and exit
  --version     show the version and exit

Exit status: 0 when done; 1 when no Quillhaven runs, it cannot be reached or the
command failed; 2 on bad arguments; 3 when Quillhaven is busy processing a
wallpaper and the command was not carried out.
</translation>
    </message>
    <message>
        <source>不明なオプションです: </source>
        <translation>unknown option: </translation>
    </message>
    <message>
        <source>Quillhaven は起動していません</source>
        <translation>Quillhaven is not running</translation>
    </message>
    <message>
        <source>Quillhaven に接続できません</source>
        <translation>Quillhaven cannot be reached</translation>
    </message>
    <message>
        <source>Quillhaven は起動していますが、D-Bus で接続できません</source>
        <translation>Quillhaven runs but cannot be reached over D-Bus</translation>
    </message>
    <message>
        <source>D-Bus のセッションバスがありません: </source>
        <translation>no D-Bus session bus: </translation>
    </message>
    <message>
        <source>起動中の Quillhaven が時間内に応答しませんでした</source>
        <translation>the running Quillhaven did not answer in time</translation>
    </message>
    <message>
        <source>Quillhaven が終了しました</source>
        <translation>Quillhaven stopped running</translation>
    </message>
    <message>
        <source>起動中の Quillhaven に接続できません: </source>
        <translation>the running Quillhaven cannot be reached: </translation>
    </message>
    <message>
        <source>起動中の Quillhaven の状態を読み取れません: </source>
        <translation>cannot read the state of the running Quillhaven: </translation>
    </message>
    <message>
        <source>壁紙の処理が終わらないため、待つのをやめました</source>
        <translation>still processing the wallpaper; giving up waiting</translation>
    </message>
    <message>
        <source>壁紙を処理中のため、何もしませんでした</source>
        <translation>A wallpaper is being processed; nothing was done</translation>
    </message>
    <message>
        <source>効果がオフのため、再処理するものがありません</source>
        <translation>The effect is off; there is nothing to reprocess</translation>
    </message>
    <message>
        <source>別の Quillhaven が起動しているため、何もしませんでした</source>
        <translation>another Quillhaven is running; nothing was done</translation>
    </message>
    <message>
        <source>壁紙の処理が終わらないため、何も戻していません</source>
        <translation>the wallpaper was still being processed; nothing was restored</translation>
    </message>
    <message>
        <source>効果を適用できませんでした: </source>
        <translation>the effect was not applied: </translation>
    </message>
    <message>
        <source>壁紙を元に戻せませんでした: </source>
        <translation>the wallpaper was not restored: </translation>
    </message>
    <message>
        <source>ライトとダークの壁紙パッケージを作成できません: %1</source>
        <translation>The wallpaper package for the light and dark pictures cannot be made: %1</translation>
    </message>
    <message>
        <source>ロック画面の壁紙設定 (kscreenlockerrc) を書き込めません</source>
        <translation>The lock screen&apos;s wallpaper settings (kscreenlockerrc) cannot be written</translation>
    </message>
</context>
</TS>
