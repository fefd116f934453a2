// Every user-visible text of the program, in one place, as UTF-8.
// The Windows shell converts them to UTF-16 and hands them to the wide API
// functions, so they show correctly whatever the system code page is.
#pragma once

#include <string>
#include <string_view>

namespace rollimar::texts {

inline constexpr std::string_view kAppTitle = "ROLLIMAR Saver";
inline constexpr std::string_view kMutexName = "ROLLIMAR Saver";

// Settings store.
inline constexpr std::string_view kFolderKey = "Software\\tolm";
inline constexpr std::string_view kSectionKey = "ROLLIMAR Saver";

// Program entry.
inline constexpr std::string_view kPasswordRefusal = "パスワードには対応していません。";
inline constexpr std::string_view kPasswordRefusalCaption = "エラー";
inline constexpr std::string_view kLastChanceCaption = "アプリケーション エラー";

// Wait notice shown while the texture is averaged.
inline constexpr std::string_view kWaitCaption = "FormWait";
inline constexpr std::string_view kWaitMessage = "テクスチャを補完しています...";

// Options dialog.
inline constexpr std::string_view kOptionCaption = "設定";
inline constexpr std::string_view kOptionGroup = "設定";
inline constexpr std::string_view kOptionWidthLabel = "解像度(&W):";
inline constexpr std::string_view kOptionFpsLabel = "描画速度(&S):";
inline constexpr std::string_view kOptionFullScreen = "フルスクリーンで実行する(&F)";
inline constexpr std::string_view kOptionShowFps = "FPSを表示する(&P)";
inline constexpr std::string_view kOptionResample = "テクスチャを補完する(&R)";
inline constexpr std::string_view kOptionStopSample = "見本の表示を停止する(&T)";
inline constexpr std::string_view kOptionOk = "OK";
inline constexpr std::string_view kOptionCancel = "キャンセル";

// Messages with one argument, formatted by the functions below.
std::string TypeErrorText(std::string_view valueName);     // '%s' のデータ型が不正です
std::string FetchErrorText(std::string_view valueName);    // '%s' の取得に失敗しました
std::string KeyCreateErrorText(std::string_view keyName);  // キー %s の作成に失敗しました
std::string WriteErrorText(std::string_view valueName);    // '%s' の設定に失敗しました
std::string NotAnIntegerText(std::string_view text);       // '%s' は整数ではありません
std::string WidthInspectText(int width, int height);       // %dx%d
std::string FpsInspectText(int fps);                       // %d FPS

// The standard error box shows an error's message with a full stop appended.
std::string ErrorBoxText(std::string_view message);

// The last-chance box: the error's kind and the module it happened in, then
// the message with a full stop appended, on a line of its own.
std::string LastChanceText(std::string_view errorKind, std::string_view module, std::string_view message);

}  // namespace rollimar::texts
