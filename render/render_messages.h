#pragma once

// Every text the renderer shows the user, byte for byte: the fixed message of each
// processing error, marked for Qt's translation tools.

#include <QtGlobal>

namespace quillhaven::render_messages {

inline constexpr const char* unsupportedImage =
    QT_TRANSLATE_NOOP("Quillhaven", "この壁紙は静止画として読み込めません");
inline constexpr const char* cannotCreateCanvas =
    QT_TRANSLATE_NOOP("Quillhaven", "壁紙を加工するための画像を作成できません");
inline constexpr const char* cannotWriteImage =
    QT_TRANSLATE_NOOP("Quillhaven", "加工した壁紙を保存できません");

// Something other than a folder in the generated folder's place; the path comes first.
inline constexpr const char* generatedFolderLinkDangling =
    QT_TRANSLATE_NOOP("Quillhaven", ": 生成フォルダへのリンクの先がありません");
inline constexpr const char* generatedFolderNotAFolder =
    QT_TRANSLATE_NOOP("Quillhaven", ": 生成フォルダの場所にフォルダではないものがあります");

}  // namespace quillhaven::render_messages

namespace quillhaven::render_messages {

// Why a picture could not be read; "%1" is the format's name ("JPEG XL").
inline constexpr const char* pictureUnopenable =
    QT_TRANSLATE_NOOP("Quillhaven", "ファイルを開けません");
inline constexpr const char* pictureNotAPicture =
    QT_TRANSLATE_NOOP("Quillhaven", "画像のファイルではありません");
inline constexpr const char* pictureAnimated =
    QT_TRANSLATE_NOOP("Quillhaven", "%1 の動く画像です。静止画の壁紙だけに対応しています");
inline constexpr const char* pictureNoDecoder =
    QT_TRANSLATE_NOOP("Quillhaven", "%1 の画像を読み込む部品がこのシステムにありません");
inline constexpr const char* pictureDamaged =
    QT_TRANSLATE_NOOP("Quillhaven", "%1 のファイルが壊れているか、途中で切れています");
inline constexpr const char* pictureTooLarge =
    QT_TRANSLATE_NOOP("Quillhaven", "%1 の画像が大きすぎて読み込めません");
inline constexpr const char* pictureTimedOut =
    QT_TRANSLATE_NOOP("Quillhaven", "%1 の画像の読み込みが時間内に終わりませんでした");
inline constexpr const char* pictureCrashed =
    QT_TRANSLATE_NOOP("Quillhaven", "%1 の画像の読み込み中にデコーダーが異常終了しました");
// Stands for "%1" in the rare case that not even the file's contents name a format.
inline constexpr const char* unknownFormat = QT_TRANSLATE_NOOP("Quillhaven", "画像");

}  // namespace quillhaven::render_messages
